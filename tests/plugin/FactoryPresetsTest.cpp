// Factory presets as programs and as the preset box sees them, and when the settings become custom.
#include "plugin/FactoryPresets.h"
#include "HostRecorder.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

using namespace zoro;

namespace
{
using testsupport::HostRecorder;

// Reads the value in the parameter's own units, not the 0 to 1 form that hosts use.
float valueOf(ZororevaVevuAudioProcessor& processor, int index)
{
    return processor.apvts.getRawParameterValue(kParameters[(size_t)index].id)->load();
}

// Takes the value in the parameter's own units and converts it, because setValueNotifyingHost
// expects 0 to 1.
void setValue(ZororevaVevuAudioProcessor& processor, int index, float value)
{
    auto* parameter = processor.apvts.getParameter(kParameters[(size_t)index].id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

TEST(FactoryPresets, EveryPresetSetsItsEightValuesAndLeavesBypassAlone)
{
    ZororevaVevuAudioProcessor processor;
    // Bypass is off by default, so it is switched on first; a preset that reset it would then
    // show.
    setValue(processor, bypassIndex, 1.0f);

    // One processor takes all presets in turn, so a value that a preset failed to set would still
    // be the previous preset's.
    for (int preset = 0; preset < kNumFactoryPresets; ++preset)
    {
        processor.loadFactoryPreset(preset);

        for (const auto& [id, value] : kFactoryPresets[(size_t)preset].values)
            EXPECT_NEAR(processor.apvts.getRawParameterValue(id)->load(), value, 1e-4f)
                << preset << " " << id;

        EXPECT_EQ(processor.factoryPresetIndex.load(), preset);
        EXPECT_EQ(processor.getCurrentProgram(), preset);
        EXPECT_EQ(valueOf(processor, bypassIndex), 1.0f);
    }
}

TEST(FactoryPresets, ParallelSmashReadsAsTheTableSays)
{
    ZororevaVevuAudioProcessor processor;
    processor.setCurrentProgram(1);

    // Written out in the order of kParameters and apart from the preset table, so an accidental
    // edit of the table fails here.
    const float expected[] = {0.0f, 84.0f, 24.0f, 78.0f, -2.2f, 52.0f, 1.0f, -0.5f};
    for (int i = 0; i < kNumPresetParameters; ++i)
        EXPECT_NEAR(valueOf(processor, i), expected[i], 1e-4f) << kParameters[(size_t)i].id;

    EXPECT_EQ(processor.getCurrentProgram(), 1);
    EXPECT_EQ(valueOf(processor, bypassIndex), 0.0f);
}

// The table names its values by parameter ID; the check that every preset passes at compile time refuses
// a preset that names a parameter wrongly or leaves one out, and takes the values in any order.
TEST(FactoryPresets, TheTableCheckRefusesWrongOrMissingParameters)
{
    // Works on a copy of the first preset and renames a single entry, so each case below differs
    // from a valid preset in one place only.
    const auto changed = [](std::size_t entry, const char* id)
    {
        auto preset = kFactoryPresets[0];
        preset.values[entry].parameterId = id;
        return preset;
    };
    EXPECT_TRUE(namesEveryPresetParameterOnce(kFactoryPresets[0]));
    EXPECT_FALSE(namesEveryPresetParameterOnce(changed(3, "crunch"))) << "an unknown ID";
    EXPECT_FALSE(namesEveryPresetParameterOnce(changed(7, "bypass"))) << "bypass instead of autoTrim";
    EXPECT_FALSE(namesEveryPresetParameterOnce(changed(2, "compress"))) << "compress twice, punch left out";
    // An entry missing from a preset's initialiser has a null ID, so the check has to cope with
    // null as well as with wrong text.
    EXPECT_FALSE(namesEveryPresetParameterOnce(changed(5, nullptr))) << "an entry left out";

    auto reordered = kFactoryPresets[0];
    // After the swap each value still travels with its ID, so the lookups by name must find the
    // same numbers as before.
    std::swap(reordered.values[1], reordered.values[6]);
    EXPECT_TRUE(namesEveryPresetParameterOnce(reordered));
    EXPECT_EQ(reordered.valueOf("compress"), 62.0f);
    EXPECT_EQ(reordered.valueOf("autoMakeup"), 1.0f);
}

TEST(FactoryPresets, ProgramNamesAndCount)
{
    ZororevaVevuAudioProcessor processor;
    EXPECT_EQ(processor.getNumPrograms(), 14);
    EXPECT_EQ(processor.getProgramName(0), "Drum Punch");
    EXPECT_EQ(processor.getProgramName(7), "Drums - Snap Control");
    EXPECT_EQ(processor.getProgramName(13), "Master - Loud Glue");

    // 14 is the first index past the end, as the last preset is 13; the extreme values catch index
    // arithmetic that overflows.
    for (const int outside : {14, -1, INT_MIN, INT_MAX})
        EXPECT_EQ(processor.getProgramName(outside), juce::String()) << outside;

    // Program names are fixed: a rename by the host is accepted without effect.
    processor.changeProgramName(7, "Renamed");
    EXPECT_EQ(processor.getProgramName(7), "Drums - Snap Control");
}

TEST(FactoryPresets, IndicesOutsideTheTableChangeNothing)
{
    ZororevaVevuAudioProcessor processor;
    processor.loadFactoryPreset(3);
    setValue(processor, bypassIndex, 1.0f);
    // Attached after the set-up, so its event list holds only what the calls with outside indices
    // cause, which must be nothing.
    HostRecorder host(processor);

    for (const int outside : {14, -1, INT_MIN, INT_MAX})
    {
        processor.setCurrentProgram(outside);
        processor.loadFactoryPreset(outside);
    }

    EXPECT_TRUE(host.events.empty());
    // Still 3 although bypass was changed after loading, since bypass is not part of a preset.
    EXPECT_EQ(processor.factoryPresetIndex.load(), 3);
    EXPECT_NEAR(valueOf(processor, compressIndex), 58.0f, 1e-4f);
}

TEST(FactoryPresets, CustomSettingsReportProgramZero)
{
    ZororevaVevuAudioProcessor processor;
    // -1 marks custom settings. A host expects a valid program number, so getCurrentProgram
    // reports 0 instead, and only factoryPresetIndex tells custom settings from the first preset.
    EXPECT_EQ(processor.factoryPresetIndex.load(), -1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
}

TEST(FactoryPresets, ReapplyingAPresetSendsEveryGestureAgain)
{
    ZororevaVevuAudioProcessor processor;
    processor.loadFactoryPreset(5);
    // Marks the settings custom while the values stay those of preset 5. The second load therefore
    // changes no value, yet must still send every gesture.
    processor.factoryPresetIndex.store(-1);
    HostRecorder host(processor);

    processor.loadFactoryPreset(5);

    ASSERT_EQ(host.events.size(), 3u * kNumPresetParameters);
    for (int i = 0; i < kNumPresetParameters; ++i)
    {
        // Each parameter takes three consecutive events, begin, value and end, in table order:
        // parameter 2 has events 6 to 8, and eight parameters make 24.
        const auto* gesture = &host.events[3 * (size_t)i];
        EXPECT_EQ(gesture[0].kind, HostRecorder::Kind::begin);
        EXPECT_EQ(gesture[1].kind, HostRecorder::Kind::value);
        EXPECT_EQ(gesture[2].kind, HostRecorder::Kind::end);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(gesture[j].parameterIndex, i);
    }
    host.expectWellFormed();
    // The value changes made while loading must not leave the settings marked as custom.
    EXPECT_EQ(processor.factoryPresetIndex.load(), 5);
}

// The test parameter is an index into kParameters, bypass included.
class CustomMarking : public ::testing::TestWithParam<int>
{
};

TEST_P(CustomMarking, ChangingAPresetParameterMarksTheSettingsCustom)
{
    const int index = GetParam();
    const auto& spec = kParameters[(size_t)index];
    ZororevaVevuAudioProcessor processor;
    processor.loadFactoryPreset(2);

    // A value the preset does not hold: the other end of the range from where the preset put it.
    const float current = valueOf(processor, index);
    // A switch that the preset leaves at its minimum goes to its maximum; anything above the
    // minimum goes down to it. Either way the value really changes.
    setValue(processor, index, current > spec.minimum ? spec.minimum : spec.maximum);

    // Bypass is the one exception: moving it keeps preset 2 selected, while a change to any other
    // parameter gives -1.
    EXPECT_EQ(processor.factoryPresetIndex.load(), index == bypassIndex ? 2 : -1) << spec.id;
}

// The end of the range is exclusive, so there is one test per parameter. Naming each after its ID
// shows in the log which parameter failed; GoogleTest requires these names to be unique.
INSTANTIATE_TEST_SUITE_P(EveryParameter, CustomMarking, ::testing::Range(0, (int)numParameters),
                         [](const auto& testCase)
                         { return std::string(kParameters[(size_t)testCase.param].id); });
} // namespace
