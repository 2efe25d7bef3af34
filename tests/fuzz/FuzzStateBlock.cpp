// Saved-state blocks from hosts and project files: whatever the bytes, restoring one never crashes,
// leaves every parameter finite and in range, and a block saved after it restores to the same block.
#include "FuzzTarget.h"

#include "plugin/PluginProcessor.h"

#include <cmath>

namespace
{
struct Processors
{
    ZororevaVevuAudioProcessor restored;
    ZororevaVevuAudioProcessor reloaded;
};

Processors* kept = nullptr;

Processors& processors()
{
    return keepForFuzzing(kept);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t)std::numeric_limits<int>::max())
        return 0;

    auto& p = processors();
    p.restored.setStateInformation(data, (int)size);

    for (auto* parameter : p.restored.getParameters())
    {
        const float value = parameter->getValue();
        FUZZ_CHECK(std::isfinite(value) && value >= 0.0f && value <= 1.0f);
    }
    for (const auto& slot : p.restored.midiCcAssignments)
        FUZZ_CHECK(slot.load() >= -1 && slot.load() <= 127);
    FUZZ_CHECK(p.restored.factoryPresetIndex.load() >= -1 && p.restored.factoryPresetIndex.load() <= 13);
    FUZZ_CHECK(p.restored.midiLearnTarget.load() == -1);

    juce::MemoryBlock saved;
    p.restored.getStateInformation(saved);
    p.reloaded.setStateInformation(saved.getData(), (int)saved.getSize());
    juce::MemoryBlock savedAgain;
    p.reloaded.getStateInformation(savedAgain);
    FUZZ_CHECK(saved == savedAgain);
    return 0;
}
