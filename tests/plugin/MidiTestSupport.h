#pragma once

// Fixtures for the MIDI tests: controller messages sent through processBlock, the message loop run
// for a while, and a host that records what the processor tells it.
#include "HostRecorder.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace miditest
{
using testsupport::HostRecorder;

// Processes one short block of silence carrying these MIDI events.
inline void processMidi(ZororevaVevuAudioProcessor& processor, const juce::MidiBuffer& midi)
{
    juce::AudioBuffer<float> buffer(2, 32);
    buffer.clear();
    juce::MidiBuffer events(midi);
    processor.processBlock(buffer, events);
}

inline void processMidi(ZororevaVevuAudioProcessor& processor, const juce::MidiMessage& message)
{
    juce::MidiBuffer midi;
    midi.addEvent(message, 0);
    processMidi(processor, midi);
}

// Channel 1 to 16.
inline void sendController(ZororevaVevuAudioProcessor& processor, int controller, int value, int channel = 1)
{
    processMidi(processor, juce::MidiMessage::controllerEvent(channel, controller, value));
}

// The value a controller value maps to.
inline float controllerValue(int raw)
{
    return std::min((float)raw / 127.0f, 1.0f);
}

inline void runMessageLoop(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Runs the message loop until the processor's 16 ms timer has delivered what the test waits for: on a
// loaded machine a tick can come late, so the wait ends on the result and gives up only after timeoutMs.
template<typename Condition>
bool runMessageLoopUntil(Condition done, int timeoutMs = 3000)
{
    const auto giveUp = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > giveUp)
            return false;
        runMessageLoop(5);
    }
    return true;
}

inline juce::RangedAudioParameter& knobParameter(ZororevaVevuAudioProcessor& processor, int knob)
{
    return *processor.apvts.getParameter(zoro::kParameters[(size_t)knob].id);
}

} // namespace miditest
