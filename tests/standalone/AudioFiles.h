#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

// 32-bit float WAV files, the exchange format between the probe, the render tool and the test script.
struct AudioFile
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

// Empty audio and the reason in error when the file cannot be read.
AudioFile readAudioFile(const juce::File& file, juce::String& error);

bool writeAudioFile(const juce::File& file, const AudioFile& content);
