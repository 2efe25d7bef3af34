// What a host sees of controller moves: gestures, values at most once per timer tick, and the end
// of each gesture once the controller has rested for 250 ms.
#include "MidiTestSupport.h"

#include <memory>

using namespace zoro;

namespace
{
using namespace miditest;
using Kind = HostRecorder::Kind;

constexpr double kTickMs = 16.0;
constexpr double kReleaseMs = 250.0;

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Binds controller 20 to the compress knob and waits until the gesture of that first move is over.
void bindCompressToController20(ZororevaVevuAudioProcessor& processor)
{
    processor.midiLearnTarget.store(compressIndex);
    sendController(processor, 20, 0);
    runMessageLoop((int)(kReleaseMs + 100.0));
}

TEST(AutomationBridge, OneSecondSweepIsOneGestureWithCoalescedValues)
{
    ZororevaVevuAudioProcessor processor;
    HostRecorder host(processor);
    bindCompressToController20(processor);
    host.events.clear();

    // Four controller messages per 4 ms: far more than one per timer tick.
    const double start = now();
    int sent = 0;
    for (double elapsed = 0.0; elapsed < 1000.0; elapsed = now() - start)
    {
        for (int i = 0; i < 4; ++i)
            sendController(processor, 20, 1 + (int)(elapsed * 125.0 / 1000.0));
        sent += 4;
        runMessageLoop(4);
    }
    sendController(processor, 20, 127);
    const double sweepEnd = now();
    runMessageLoop(600);

    host.expectWellFormed();
    const auto events = host.eventsFor(compressIndex);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.size(), host.events.size()) << "only the compress knob moved";

    EXPECT_EQ(events.front().kind, Kind::begin);
    EXPECT_EQ(events.back().kind, Kind::end);
    std::vector<double> valueTimes;
    for (size_t i = 1; i + 1 < events.size(); ++i)
    {
        EXPECT_EQ(events[i].kind, Kind::value) << "one gesture only, event " << i;
        valueTimes.push_back(events[i].timeMs);
    }

    const auto values = host.valuesFor(compressIndex);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.back(), 1.0f);

    // At most one value per tick: the timer fires about 1000 / 16 times over the sweep.
    const double sweepMs = sweepEnd - start;
    EXPECT_LE((double)values.size(), sweepMs / kTickMs + 4.0) << sent << " controller messages sent";
    EXPECT_GE(values.size(), 20u);

    const double endAfterLastValue = events.back().timeMs - valueTimes.back();
    EXPECT_GE(endAfterLastValue, kReleaseMs);
    EXPECT_LT(endAfterLastValue, kReleaseMs + 3.0 * kTickMs + 50.0);
    EXPECT_GE(events.back().timeMs - sweepEnd, kReleaseMs);
}

TEST(AutomationBridge, GesturesOfDifferentKnobsAreIndependent)
{
    ZororevaVevuAudioProcessor processor;
    HostRecorder host(processor);
    processor.midiCcAssignments[inputGainIndex].store(1);
    processor.midiCcAssignments[mixIndex].store(2);

    // Input moves at 0 ms and mix at 200 ms; at 350 ms only the input gesture has had its 250 ms rest.
    sendController(processor, 1, 10);
    runMessageLoop(200);
    sendController(processor, 2, 20);
    runMessageLoop(150);
    // The input gesture has closed by now; the mix gesture is still open.
    ASSERT_EQ(host.eventsFor(inputGainIndex).size(), 3u);
    EXPECT_EQ(host.eventsFor(inputGainIndex).back().kind, Kind::end);
    ASSERT_EQ(host.eventsFor(mixIndex).size(), 2u);

    sendController(processor, 1, 11);
    runMessageLoop(400);

    host.expectWellFormed();
    const auto input = host.eventsFor(inputGainIndex);
    ASSERT_EQ(input.size(), 6u) << "a move after the gesture closed opens a new one";
    EXPECT_EQ(input[3].kind, Kind::begin);
    EXPECT_EQ(input[4].value, controllerValue(11));
    EXPECT_EQ(host.eventsFor(mixIndex).size(), 3u);
}

TEST(AutomationBridge, DestroyingTheProcessorEndsOpenGestures)
{
    auto processor = std::make_unique<ZororevaVevuAudioProcessor>();
    HostRecorder host(*processor);
    processor->midiCcAssignments[punchIndex].store(5);
    processor->midiCcAssignments[crushIndex].store(6);
    sendController(*processor, 5, 90);
    sendController(*processor, 6, 91);
    runMessageLoopUntil([&] { return host.events.size() >= 4u; });
    ASSERT_EQ(host.events.size(), 4u);

    host.detach();
    processor.reset();

    host.expectWellFormed();
    ASSERT_EQ(host.events.size(), 6u);
    EXPECT_EQ(host.events[4].kind, Kind::end);
    EXPECT_EQ(host.events[4].parameterIndex, punchIndex);
    EXPECT_EQ(host.events[5].kind, Kind::end);
    EXPECT_EQ(host.events[5].parameterIndex, crushIndex);
}
} // namespace
