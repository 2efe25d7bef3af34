#pragma once

#include "SafeOutputFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The rendered audio as a 32-bit float WAV file, written through a SafeOutputFile: it replaces OUTPUT
// only in commit(), so a failed or interrupted run leaves OUTPUT as it was.
class OutputFile
{
public:
    explicit OutputFile(const juce::File& targetFile);
    ~OutputFile();

    juce::Result open(double sampleRate, int numChannels);
    bool write(const juce::AudioBuffer<float>& buffer, int numSamples);
    // Finishes the header and replaces OUTPUT with the file.
    juce::Result commit();

    // "cannot write OUTPUT '…' (reason); it was left as it was", after write() failed.
    juce::String writeFailure() const;
    const juce::File& getTarget() const { return file.getTarget(); }

private:
    SafeOutputFile file;
    std::unique_ptr<juce::AudioFormatWriter> writer; // writes its header through file when it goes

    JUCE_DECLARE_NON_COPYABLE(OutputFile)
};
