/*
 * Subscribes to one processor and appends every gesture begin, value change and gesture end to a
 * single list, in the order the calls arrive. The three listener callbacks feed one private
 * function that adds the clock time and a thread check. Tests read the list directly, filter it by
 * parameter, or have the whole sequence checked. The subscription lasts from construction to
 * destruction unless the recorder is detached first.
 */
#pragma once

// A host as the processor sees it: a listener that records every gesture and value the processor
// sends, with the time and the thread of each call.
#include "plugin/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <vector>

namespace testsupport
{
class HostRecorder final : public juce::AudioProcessorListener
{
public:
    enum class Kind
    {
        begin,
        value,
        end
    };

    struct Event
    {
        Kind kind;
        int parameterIndex;
        float value;
        double timeMs;
        bool onMessageThread;
    };

    explicit HostRecorder(juce::AudioProcessor& processorToWatch) : processor(processorToWatch)
    {
        processor.addListener(this);
    }

    // Unsubscribes so that the processor is not left with a dangling listener. After detach() the
    // reference is not touched, because the processor may already be gone.
    ~HostRecorder() override
    {
        if (attached)
            processor.removeListener(this);
    }

    // For a recorder that outlives its processor.
    void detach() { attached = false; }

    // The start index counts all recorded events, not those of this parameter. A test can note
    // events.size(), act, and pass that number to see just what followed.
    std::vector<Event> eventsFor(int parameterIndex, size_t from = 0) const
    {
        std::vector<Event> result;
        for (size_t i = from; i < events.size(); ++i)
            if (events[i].parameterIndex == parameterIndex)
                result.push_back(events[i]);
        return result;
    }

    std::vector<float> valuesFor(int parameterIndex, size_t from = 0) const
    {
        std::vector<float> result;
        for (const auto& event : eventsFor(parameterIndex, from))
            if (event.kind == Kind::value)
                result.push_back(event.value);
        return result;
    }

    // Every call came from the message thread, and per parameter gestures open and close in turn
    // with values only inside them.
    void expectWellFormed() const
    {
        // One open flag per parameter, so gestures of different parameters may overlap freely.
        std::vector<bool> open((size_t)zoro::numParameters, false);
        for (const auto& event : events)
        {
            ASSERT_TRUE(event.onMessageThread);
            ASSERT_GE(event.parameterIndex, 0);
            ASSERT_LT(event.parameterIndex, zoro::numParameters);
            const auto index = (size_t)event.parameterIndex;

            // A begin needs its parameter closed, a value or an end needs it open. Begin, value,
            // value, end passes, while a value after that end fails.
            if (event.kind == Kind::begin)
                ASSERT_FALSE(open[index]) << "gesture opened twice for parameter " << index;
            else
                ASSERT_TRUE(open[index]) << "value or end outside a gesture for parameter " << index;

            if (event.kind != Kind::value)
                open[index] = event.kind == Kind::begin;
        }
    }

    std::vector<Event> events;

private:
    // Time and thread are taken inside the callback itself, so they describe the processor's call
    // and not the later moment when a test reads the list.
    void record(Kind kind, int index, float value)
    {
        events.push_back({kind, index, value, juce::Time::getMillisecondCounterHiRes(),
                          juce::MessageManager::getInstance()->isThisTheMessageThread()});
    }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        record(Kind::value, index, value);
    }

    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        record(Kind::begin, index, 0.0f);
    }

    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        record(Kind::end, index, 0.0f);
    }

    juce::AudioProcessor& processor;
    bool attached = true;
};
} // namespace testsupport
