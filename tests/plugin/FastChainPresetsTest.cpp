// The fast form of the chain against the reference form on every factory preset, and with the settings
// jumping from preset to preset mid-stream.
#include "plugin/FactoryPresets.h"

#include "FastChainEquivalence.h"

using namespace fastchaintest;

namespace
{
ChainSettings presetSettings(int index)
{
    ChainSettings s;
    for (int i = 0; i < kNumPresetParameters; ++i)
        chainSettingOf(s, i) = kFactoryPresets[(std::size_t)index].valueOf(kParameters[(std::size_t)i].id);
    return s;
}

TEST_P(FastChainEquivalence, EveryFactoryPresetOnProgramme)
{
    std::vector<Scenario> scenarios;
    for (int i = 0; i < kNumFactoryPresets; ++i)
        scenarios.push_back(
            {kFactoryPresets[(std::size_t)i].name, Material::programme, 2, 48000.0, presetSettings(i)});
    expectEquivalent(scenarios);
}

TEST_P(FastChainEquivalence, ParameterChangesMidStream)
{
    // Every 12 blocks the settings jump: through the presets, with Crush, Input and Auto Makeup swept and
    // bypass switched on for a block now and then; odd block sizes move the block boundaries.
    const auto automation = [](int block, const ChainSettings&)
    {
        auto s = presetSettings((block / 12) % kNumFactoryPresets);
        s.crush = (float)((block * 7) % 101);
        s.inputGain = (float)((block % 5) * 3 - 6);
        s.autoMakeup = (block / 30) % 2 == 0 ? 1.0f : 0.0f;
        s.bypass = block % 17 == 16 ? 1.0f : 0.0f;
        return s;
    };
    std::vector<Scenario> scenarios;
    for (int blockSize : {1, 37, 512, 1500})
        scenarios.push_back({"block size " + std::to_string(blockSize), Material::programme, 2, 48000.0,
                             ChainSettings{}, blockSize == 1 ? 0.25 : 3.0, blockSize, automation});
    scenarios.push_back(
        {"mono, block size 300", Material::programme, 1, 44100.0, ChainSettings{}, 3.0, 300, automation});
    expectEquivalent(scenarios);
}

INSTANTIATE_TEST_SUITE_P(Builds, FastChainEquivalence, kBuilds, buildName);
} // namespace
