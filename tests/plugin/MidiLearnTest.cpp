// Learning a controller for a knob, and what a bound controller does to its parameter.
#include "MidiTestSupport.h"

#include <array>
#include <cmath>
#include <initializer_list>

using namespace zoro;

namespace
{
using namespace miditest;

using Slots = std::array<int, kNumKnobs>;

// Copies the atomics into a plain array that can be compared as a whole. The index is the knob,
// the value its controller number, and -1 means unbound.
Slots slotsOf(const ZororevaVevuAudioProcessor& processor)
{
    Slots slots{};
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = processor.midiCcAssignments[i].load();
    return slots;
}

void setSlots(ZororevaVevuAudioProcessor& processor, const Slots& slots)
{
    for (size_t i = 0; i < slots.size(); ++i)
        processor.midiCcAssignments[i].store(slots[i]);
}

// All six entries are written out because an omitted array element would become 0, which is a
// valid controller number and not "unbound".
constexpr Slots kNoSlots{-1, -1, -1, -1, -1, -1};

// One learning attempt: the assignments before it, the knob waiting for a controller (-1 for
// none), the message that arrives, and the assignments and waiting knob expected afterwards.
struct LearnCase
{
    const char* name;
    Slots before;
    int armed;
    juce::MidiMessage message;
    Slots after;
    int targetAfter;

    // GoogleTest finds this function by argument lookup and prints the case's name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const LearnCase& testCase, std::ostream* out) { *out << testCase.name; }
};

class MidiLearn : public ::testing::TestWithParam<LearnCase>
{
};

// The assignments and the armed knob are set directly through the processor's atomics, then a
// single block carries the message. Both results are read straight after it, so learning must be
// complete when processBlock returns, without help from the message loop.
TEST_P(MidiLearn, BindsTheArmedKnobOrLearnsNothing)
{
    const auto& c = GetParam();
    ZororevaVevuAudioProcessor processor;
    setSlots(processor, c.before);
    processor.midiLearnTarget.store(c.armed);

    processMidi(processor, c.message);

    EXPECT_EQ(slotsOf(processor), c.after);
    EXPECT_EQ(processor.midiLearnTarget.load(), c.targetAfter);
}

// A learnt controller belongs to one knob: with 20 on slot 4 and knob 1 armed, controller 20
// leaves slot 4 at -1 and slot 1 at 20. Messages that are not controllers leave the knob armed.
// Knob 6 is one past the last slot, so a controller ends that learn without writing any
// assignment.
INSTANTIATE_TEST_SUITE_P(
    Messages, MidiLearn,
    ::testing::Values(LearnCase{"ArmedCompressTakesController20",
                                kNoSlots,
                                1,
                                juce::MidiMessage::controllerEvent(1, 20, 64),
                                {-1, 20, -1, -1, -1, -1},
                                -1},
                      LearnCase{"ControllerMovesFromOutputToCompress",
                                {-1, -1, -1, -1, 20, -1},
                                1,
                                juce::MidiMessage::controllerEvent(1, 20, 64),
                                {-1, 20, -1, -1, -1, -1},
                                -1},
                      LearnCase{"RelearningAKnobReplacesItsController",
                                {7, 20, -1, -1, -1, -1},
                                1,
                                juce::MidiMessage::controllerEvent(1, 21, 0),
                                {7, 21, -1, -1, -1, -1},
                                -1},
                      LearnCase{"Channel16Learns",
                                kNoSlots,
                                5,
                                juce::MidiMessage::controllerEvent(16, 74, 1),
                                {-1, -1, -1, -1, -1, 74},
                                -1},
                      LearnCase{"ChannelModeController123Learns",
                                kNoSlots,
                                0,
                                juce::MidiMessage::controllerEvent(1, 123, 0),
                                {123, -1, -1, -1, -1, -1},
                                -1},
                      LearnCase{"NoteOnLearnsNothingAndStaysArmed", kNoSlots, 2,
                                juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), kNoSlots, 2},
                      LearnCase{"PitchBendLearnsNothing", kNoSlots, 2, juce::MidiMessage::pitchWheel(1, 9000),
                                kNoSlots, 2},
                      LearnCase{"UnboundControllerWithoutLearnChangesNothing",
                                {1, 2, 3, 4, 5, 6},
                                -1,
                                juce::MidiMessage::controllerEvent(1, 99, 10),
                                {1, 2, 3, 4, 5, 6},
                                -1},
                      LearnCase{"ControllerEndsALearnForAKnobThatDoesNotExist", kNoSlots, 6,
                                juce::MidiMessage::controllerEvent(1, 20, 64), kNoSlots, -1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Separates the two stages of a controller change. The parameter object takes the value during the
// block, while the listener and the raw value that the chain reads follow once the message loop
// runs.
TEST(MidiLearnScan, LearningControllerSetsTheKnobInTheSameBlockQuietly)
{
    ZororevaVevuAudioProcessor processor;
    HostRecorder host(processor);
    auto& compress = knobParameter(processor, compressIndex);
    // Remembered so that the check after the block can show that this value has not moved yet.
    const float rawBefore = processor.apvts.getRawParameterValue("compress")->load();

    processor.midiLearnTarget.store(compressIndex);
    sendController(processor, 20, 64);

    // 64 / 127 = 0.50393701, which the parameter's 0.1 step makes 50.4 %.
    EXPECT_NEAR(compress.convertFrom0to1(compress.getValue()), 50.4f, 1e-4f);
    // Neither the host nor the chain has heard of it yet: that is the message thread's job.
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(processor.apvts.getRawParameterValue("compress")->load(), rawBefore);

    runMessageLoopUntil([&] { return !host.valuesFor(compressIndex).empty(); });

    // The host gets the unrounded 64 / 127, although the parameter itself reads back on its 0.1
    // step. Comparing the whole vector also proves that exactly one value was sent.
    EXPECT_EQ(host.valuesFor(compressIndex), std::vector<float>{64.0f / 127.0f});
    EXPECT_NEAR(processor.apvts.getRawParameterValue("compress")->load(), 50.4f, 0.05f);
}

// Checks both ends and the middle of the input gain range. Value 64 gives 64 / 127 * 48 - 24 =
// 0.189 dB, which the 0.1 step turns into 0.2 dB.
TEST(MidiLearnScan, ControllerValuesSpanTheWholeRange)
{
    struct Case
    {
        int raw;
        float expectedDecibels;
    };

    ZororevaVevuAudioProcessor processor;
    processor.midiCcAssignments[inputGainIndex].store(7);

    for (const auto c : {Case{127, 24.0f}, Case{0, -24.0f}, Case{64, 0.2f}})
    {
        sendController(processor, 7, c.raw);
        // The wait may end by timing out, and its result is not used here, so the expectation
        // after it decides whether the value arrived.
        runMessageLoopUntil(
            [&] {
                return std::abs(processor.apvts.getRawParameterValue("inputGain")->load() -
                                c.expectedDecibels) < 1e-4f;
            });
        EXPECT_NEAR(processor.apvts.getRawParameterValue("inputGain")->load(), c.expectedDecibels, 1e-4f)
            << c.raw;
    }
}

TEST(MidiLearnScan, MalformedBytesAreLimitedOrIgnored)
{
    ZororevaVevuAudioProcessor processor;
    auto& mix = knobParameter(processor, mixIndex);
    processor.midiCcAssignments[mixIndex].store(20);

    // A value byte above 127 counts as the top of the range.
    juce::MidiBuffer midi;
    // Written as raw bytes to get a data byte outside MIDI's range of 0 to 127. 0xb0 is a
    // controller message on channel 1.
    const juce::uint8 valueTooHigh[] = {0xb0, 20, 200};
    midi.addEvent(valueTooHigh, 3, 0);
    processMidi(processor, midi);
    EXPECT_EQ(mix.getValue(), 1.0f);

    // A controller number byte above 127 is no controller at all: it neither binds nor ends a learn.
    // SysEx passes by untouched.
    processor.midiLearnTarget.store(crushIndex);
    midi.clear();
    // 0x94 is 148, too high for a controller number. The crush knob is armed, so a processor that
    // accepted the byte would change the slots or the armed knob checked below.
    const juce::uint8 numberTooHigh[] = {0xb0, 0x94, 10};
    midi.addEvent(numberTooHigh, 3, 0);
    const std::vector<juce::uint8> sysexData(64, 0x11);
    midi.addEvent(juce::MidiMessage::createSysExMessage(sysexData.data(), (int)sysexData.size()), 1);
    processMidi(processor, midi);

    EXPECT_EQ(processor.midiLearnTarget.load(), crushIndex);
    EXPECT_EQ(slotsOf(processor), (Slots{-1, -1, -1, -1, -1, 20}));
    EXPECT_EQ(mix.getValue(), 1.0f);
}

TEST(MidiLearnScan, OneControllerBoundToSeveralKnobsDrivesThemAll)
{
    ZororevaVevuAudioProcessor processor;
    HostRecorder host(processor);
    // Binding by learning takes a controller away from other knobs, so a shared controller has to
    // be set up by writing the slots directly.
    setSlots(processor, {30, -1, 30, -1, -1, 30});

    sendController(processor, 30, 100, 9);
    // The wait ends on mix, the highest bound index. The checks after it need the values of the
    // other two bound knobs to have been delivered by then as well.
    runMessageLoopUntil([&] { return !host.valuesFor(mixIndex).empty(); });

    for (const int knob : {inputGainIndex, punchIndex, mixIndex})
        EXPECT_EQ(host.valuesFor(knob), std::vector<float>{controllerValue(100)}) << knob;
    for (const int knob : {compressIndex, crushIndex, outputGainIndex})
        EXPECT_TRUE(host.eventsFor(knob).empty()) << knob;
}

TEST(MidiLearnScan, ControllersAreHandledInEmptyAndBypassedBlocks)
{
    ZororevaVevuAudioProcessor processor;
    processor.midiCcAssignments[crushIndex].store(40);
    auto* bypass = processor.apvts.getParameter("bypass");
    // Bypass is on for both blocks, and the first of them also has no samples. Controllers must
    // therefore be handled before processBlock takes any early way out for empty or bypassed
    // audio.
    bypass->setValueNotifyingHost(1.0f);

    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 40, 127), 0);
    juce::AudioBuffer<float> empty(2, 0);
    processor.processBlock(empty, midi);
    EXPECT_EQ(knobParameter(processor, crushIndex).getValue(), 1.0f);

    midi.clear();
    // The second controller value is the opposite end of the range, so the parameter has to move
    // from 1 to 0 and cannot pass on the result of the first block.
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 40, 0), 10);
    juce::AudioBuffer<float> bypassed(2, 64);
    bypassed.clear();
    processor.processBlock(bypassed, midi);
    EXPECT_EQ(knobParameter(processor, crushIndex).getValue(), 0.0f);
}
} // namespace
