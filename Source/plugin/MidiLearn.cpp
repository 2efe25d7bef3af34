#include "plugin/PluginProcessor.h"

#include <algorithm>

using namespace zoro;

namespace
{
// Gestures stay open while a controller keeps moving and close this long after its last change.
constexpr double kGestureReleaseMs = 250.0;
} // namespace

// Audio thread, at the head of processBlock. The raw bytes are read in place, so SysEx and other
// long events cost no copy or allocation.
void ZororevaVevuAudioProcessor::handleMidiControllers(const juce::MidiBuffer& midiMessages)
{
    for (const auto metadata : midiMessages)
    {
        if (metadata.numBytes < 3 || (metadata.data[0] & 0xf0) != 0xb0)
            continue;

        // A controller number with the top bit set is not valid MIDI, and no slot could hold it.
        if (metadata.data[1] > 127)
            continue;

        const int controller = metadata.data[1];

        // Any controller message ends a learn gesture; it binds only when a knob is armed.
        const int armed = midiLearnTarget.exchange(-1);
        if (armed >= 0 && armed < kNumKnobs)
        {
            for (int knob = 0; knob < kNumKnobs; ++knob)
                if (knob != armed && midiCcAssignments[(size_t)knob].load() == controller)
                    midiCcAssignments[(size_t)knob].store(-1);

            midiCcAssignments[(size_t)armed].store(controller);
        }

        // Values above 127 only come from malformed messages; they count as the top of the range.
        const float value = std::min((float)metadata.data[2] / 127.0f, 1.0f);

        for (int knob = 0; knob < kNumKnobs; ++knob)
        {
            auto* parameter = learnableParameters[(size_t)knob];
            if (parameter == nullptr || midiCcAssignments[(size_t)knob].load() != controller)
                continue;

            // Quietly: the host and the listeners hear of it from the message thread.
            parameter->setValue(value);
            pushAutomationEvent(knob, value);
        }
    }
}

// Audio thread only (the ring's single producer). Drops the event when the ring is full.
void ZororevaVevuAudioProcessor::pushAutomationEvent(int knobIndex, float normalisedValue)
{
    const auto write = automationWriteIndex.load(std::memory_order_relaxed);
    const auto next = (write + 1) % kAutomationQueueSize;

    if (next == automationReadIndex.load(std::memory_order_acquire))
        return;

    automationQueue[write] = {(std::uint8_t)knobIndex, normalisedValue};
    automationWriteIndex.store(next, std::memory_order_release);
}

// Message thread, every timer tick: the newest queued value of each knob goes to the host inside
// a change gesture, so a host sees at most one value per knob per tick.
void ZororevaVevuAudioProcessor::flushAutomationEventsOnMessageThread()
{
    std::array<bool, kNumKnobs> pending{};
    std::array<float, kNumKnobs> latest{};

    auto read = automationReadIndex.load(std::memory_order_acquire);
    const auto write = automationWriteIndex.load(std::memory_order_acquire);

    while (read != write)
    {
        const auto event = automationQueue[read];
        if (event.parameterIndex < kNumKnobs)
        {
            latest[event.parameterIndex] = event.normalisedValue;
            pending[event.parameterIndex] = true;
        }
        read = (read + 1) % kAutomationQueueSize;
    }

    automationReadIndex.store(read, std::memory_order_release);

    const double nowMs = juce::Time::getMillisecondCounterHiRes();

    for (size_t knob = 0; knob < (size_t)kNumKnobs; ++knob)
    {
        auto* parameter = learnableParameters[knob];
        if (!pending[knob] || parameter == nullptr)
            continue;

        if (!gestureActive[knob])
        {
            parameter->beginChangeGesture();
            gestureActive[knob] = true;
        }

        parameter->setValueNotifyingHost(latest[knob]);
        lastMidiChangeTimeMs[knob] = nowMs;
    }

    for (size_t knob = 0; knob < (size_t)kNumKnobs; ++knob)
    {
        if (!gestureActive[knob] || nowMs - lastMidiChangeTimeMs[knob] < kGestureReleaseMs)
            continue;

        if (auto* parameter = learnableParameters[knob])
            parameter->endChangeGesture();

        gestureActive[knob] = false;
    }
}

// Message thread, from the destructor once the timer has stopped: a host must not be left with a
// gesture that never ends.
void ZororevaVevuAudioProcessor::endOpenGestures()
{
    for (size_t knob = 0; knob < (size_t)kNumKnobs; ++knob)
    {
        if (!gestureActive[knob])
            continue;

        if (auto* parameter = learnableParameters[knob])
            parameter->endChangeGesture();

        gestureActive[knob] = false;
    }
}
