// The nine parameters as the host sees them: order, IDs, names, ranges, steps, defaults and display text.
#include "ProcessorTestSupport.h"

using namespace zoro;

namespace
{
// What a host should see of one parameter. Minimum, maximum and default are in plain units, and
// the default text is how the parameter shows that default.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    bool isSwitch;
    float minimum;
    float maximum;
    float defaultValue;
    const char* defaultText;
};

// Written out by hand instead of derived from the plugin's own table, so that an accidental change
// there fails a test. The row number is the host's parameter index, which makes the order part of
// the check.
const ExpectedParameter kExpected[] = {
    {"inputGain", "Input", false, -24.0f, 24.0f, 0.0f, "0.0 dB"},
    {"compress", "Compress", false, 0.0f, 100.0f, 30.0f, "30%"},
    {"punch", "Punch", false, 0.0f, 100.0f, 50.0f, "50%"},
    {"crush", "Crush", false, 0.0f, 100.0f, 0.0f, "0%"},
    {"outputGain", "Output", false, -24.0f, 24.0f, 0.0f, "0.0 dB"},
    {"mix", "Mix", false, 0.0f, 100.0f, 100.0f, "100%"},
    {"autoMakeup", "Auto Makeup", true, 0.0f, 1.0f, 1.0f, "On"},
    {"autoTrim", "Auto Trim", false, -6.0f, 6.0f, 0.0f, "0.0 dB"},
    {"bypass", "Bypass", true, 0.0f, 1.0f, 0.0f, "Off"},
};

// Parameters format normalised values, so the plain value is converted first: 6 dB of auto trim
// becomes 1.0 and comes back as "6.0 dB". The length limit of 1024 is far above any text here, so
// nothing is cut off.
juce::String textAt(ZororevaVevuAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter(id);
    return parameter->getText(parameter->convertTo0to1(value), 1024);
}
} // namespace

TEST(Parameters, HostSeesNineParametersInTableOrder)
{
    ZororevaVevuAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ(parameters.size(), 9);

    for (int i = 0; i < 9; ++i)
    {
        const auto& expected = kExpected[i];
        SCOPED_TRACE(expected.id);
        // The plain parameter type that the processor's list holds does not offer the ID or the
        // version hint, hence the cast. The pointer must be checked before the lines below use it.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameters[i]);
        ASSERT_NE(withId, nullptr);
        EXPECT_EQ(withId->getParameterID(), juce::String(expected.id));
        EXPECT_EQ(withId->getName(1024), juce::String(expected.name));
        EXPECT_EQ(withId->getVersionHint(), 0);
        EXPECT_EQ(withId->getLabel(), juce::String());
        EXPECT_TRUE(withId->isAutomatable());
        EXPECT_EQ(withId->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ(withId->getCurrentValueAsText(), juce::String(expected.defaultText));

        // Switches are a different parameter class without a float range, so they are checked by
        // their on/off state, with 0.5 as the dividing line, and the range checks are skipped.
        if (expected.isSwitch)
        {
            auto* toggle = dynamic_cast<juce::AudioParameterBool*>(parameters[i]);
            ASSERT_NE(toggle, nullptr);
            EXPECT_EQ(toggle->get(), expected.defaultValue >= 0.5f);
            continue;
        }

        auto* ranged = dynamic_cast<juce::AudioParameterFloat*>(parameters[i]);
        ASSERT_NE(ranged, nullptr);
        const auto& range = ranged->getNormalisableRange();
        EXPECT_EQ(range.start, expected.minimum);
        EXPECT_EQ(range.end, expected.maximum);
        EXPECT_FLOAT_EQ(range.interval, 0.1f);
        // A skew of 1 makes the mapping linear: normalised 0.5 is 0 dB for the gains and 50 for
        // the percentages.
        EXPECT_EQ(range.skew, 1.0f);
        EXPECT_FALSE(range.symmetricSkew);
        EXPECT_EQ(ranged->get(), expected.defaultValue);
        // The default must be present in the raw value as well as in the parameter object, since
        // the raw value is what the settings are read from before anything has been changed.
        EXPECT_EQ(processor.apvts.getRawParameterValue(expected.id)->load(), expected.defaultValue);
    }
}

// Ties the plugin's constant table to the same expected rows as the host's view. Code that uses a
// knob number as an index into that table depends on both having the same order.
TEST(Parameters, TableHeaderMatchesTheHostParameters)
{
    ASSERT_EQ(kParameters.size(), std::size(kExpected));
    for (std::size_t i = 0; i < kParameters.size(); ++i)
    {
        EXPECT_STREQ(kParameters[i].id, kExpected[i].id);
        EXPECT_EQ(kParameters[i].defaultValue, kExpected[i].defaultValue);
    }
}

// The text keeps the decimal even for whole values, so 24 reads "24.0 dB", and 12.34 is shortened
// to 12.3.
TEST(Parameters, DecibelTextHasOneDecimal)
{
    ZororevaVevuAudioProcessor processor;
    EXPECT_EQ(textAt(processor, "inputGain", 12.34f), "12.3 dB");
    EXPECT_EQ(textAt(processor, "inputGain", -24.0f), "-24.0 dB");
    EXPECT_EQ(textAt(processor, "inputGain", 24.0f), "24.0 dB");
    EXPECT_EQ(textAt(processor, "outputGain", -3.5f), "-3.5 dB");
    EXPECT_EQ(textAt(processor, "autoTrim", 6.0f), "6.0 dB");
    EXPECT_EQ(textAt(processor, "autoTrim", -0.7f), "-0.7 dB");
}

// 30.5 lies halfway between 30 and 31 and goes down to the even 30, while 29.5 and 31.5 go up to
// the even 30 and 32. Rounding halves upwards would give 31% for 30.5 and fail.
TEST(Parameters, PercentTextIsTheNearestWholeNumberHalvesToEven)
{
    ZororevaVevuAudioProcessor processor;
    EXPECT_EQ(textAt(processor, "compress", 29.5f), "30%");
    EXPECT_EQ(textAt(processor, "compress", 30.5f), "30%");
    EXPECT_EQ(textAt(processor, "compress", 31.5f), "32%");
    EXPECT_EQ(textAt(processor, "punch", 0.0f), "0%");
    EXPECT_EQ(textAt(processor, "crush", 100.0f), "100%");
    EXPECT_EQ(textAt(processor, "mix", 49.6f), "50%");
}

TEST(Parameters, ValuesSnapToTheTenthStep)
{
    ZororevaVevuAudioProcessor processor;
    enginetest::setParameter(processor, "inputGain", 12.34f);
    // Compared with a tolerance because a tenth has no exact binary form; the range end in the
    // next check is stored exactly.
    EXPECT_NEAR(processor.apvts.getRawParameterValue("inputGain")->load(), 12.3f, 1.0e-5f);
    enginetest::setParameter(processor, "compress", 200.0f);
    EXPECT_EQ(processor.apvts.getRawParameterValue("compress")->load(), 100.0f);
}
