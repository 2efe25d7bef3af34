#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zoro::test
{
// Processes the audio in place, in consecutive blocks of at most blockSize samples, each through
// processBlock with an empty MIDI buffer, as a host plays a file.
inline void processInBlocks(juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin(blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                       length);
        processor.processBlock(block, midi);
        midi.clear();
    }
}
} // namespace zoro::test
