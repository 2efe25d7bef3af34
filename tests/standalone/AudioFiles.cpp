/*
 * Reads any basic JUCE audio format into one float buffer, and writes such a buffer as 32-bit WAV.
 */
#include "AudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

AudioFile readAudioFile(const juce::File& file, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));

    AudioFile content;
    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName();
        return content;
    }

    content.audio.setSize((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&content.audio, 0, (int)reader->lengthInSamples, 0, true, true);
    content.sampleRate = reader->sampleRate;
    return content;
}

bool writeAudioFile(const juce::File& file, const AudioFile& content)
{
    // A JUCE file stream appends to an existing file, so the old one has to go first.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    // The writer takes the stream over only when it is created, so until then the unique_ptr keeps
    // it and frees it on failure.
    std::unique_ptr<juce::AudioFormatWriter> writer(juce::WavAudioFormat().createWriterFor(
        stream.get(), content.sampleRate, (unsigned int)content.audio.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer(content.audio, 0, content.audio.getNumSamples());
}
