#pragma once

// Small fixtures shared by the processor's tests: signals generated in the test, a processor with its
// parameters set as a host would, and block-wise processing.
#include "plugin/PluginProcessor.h"

#include "ProcessInBlocks.h"
#include "TestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace enginetest
{
using namespace zoro;
using test::allFinite;
using test::bitIdentical;

inline juce::AudioBuffer<float> makeBuffer(int numChannels, int numSamples, double sampleRate,
                                           float level = 0.5f)
{
    return test::makeProgrammeBuffer<juce::AudioBuffer<float>>(numChannels, numSamples, sampleRate, level);
}

// Sets a parameter in its own units, through its normalised value, as a host does.
inline void setParameter(ZororevaVevuAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter(id);
    ASSERT_NE(parameter, nullptr) << id;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

using test::processInBlocks;
} // namespace enginetest
