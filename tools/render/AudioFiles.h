#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Opens INPUT by its content, whatever its extension, and checks that it can be rendered: mono or
// stereo, a usable sample rate, and (for uncompressed formats) as much audio as its header promises.
// On failure the reader is null and error says why in one line.
struct InputFile
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String error;
};

InputFile openInputFile(const juce::File& file, juce::AudioFormatManager& formats);

// True when both paths name the same file, through links or different spellings.
bool isSameFile(const juce::File& a, const juce::File& b);

// Writes the rendered audio as 32-bit float WAV to a hidden temporary file beside the target and moves
// it into place only in commit(), so a failed or interrupted run leaves the target as it was. A target
// reached through symbolic links is written where the links lead, and the links stay.
class OutputFile
{
public:
    explicit OutputFile(const juce::File& targetFile);

    juce::Result open(double sampleRate, int numChannels);
    bool write(const juce::AudioBuffer<float>& buffer, int numSamples);
    // Finishes the file, checks that it holds expectedSamples frames and replaces the target with it.
    juce::Result commit(juce::int64 expectedSamples);

private:
    juce::File target;
    juce::TemporaryFile temporary;            // deleted unless commit() moved it into place
    juce::FileOutputStream* stream = nullptr; // owned by writer
    int channels = 0;
    std::unique_ptr<juce::AudioFormatWriter> writer; // declared last: closes the file before it is deleted

    JUCE_DECLARE_NON_COPYABLE(OutputFile)
};
