#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdio>
#include <memory>

// An audio file opened for rendering and read from front to back. The length a header gives is only a
// promise: reading follows the audio the file really holds, and ends with an error when that falls short
// of the promise, so a truncated or lying file never comes out padded with silence.
//
// Every error text is the rest of a sentence that starts "INPUT 'path' ", for example "is truncated or
// damaged: …", so that the caller can name the file in the same words for every format.
class AudioInput
{
public:
    virtual ~AudioInput() = default;

    int getNumChannels() const { return numChannels; }
    double getSampleRate() const { return sampleRate; }
    // Frames the header promises, or -1 when it gives no length.
    juce::int64 getPromisedLength() const { return promisedLength; }
    juce::int64 getPosition() const { return position; }

    // Reads up to numFrames frames into the start of each channel of buffer, which has getNumChannels()
    // channels and room for numFrames. Returns the number of frames read, fewer than asked only at the
    // end of the audio and 0 after it; or -1 on an error, with the reason in getError().
    int read(juce::AudioBuffer<float>& buffer, int numFrames);
    const juce::String& getError() const { return error; }

protected:
    AudioInput(int channels, double rate, juce::int64 promised)
        : numChannels(channels), sampleRate(rate), promisedLength(promised)
    {
    }

    // The format's own reading: as read(), but without the check against the promised length. Sets
    // error and returns -1 when the file cannot be read or decoded.
    virtual int readFrames(juce::AudioBuffer<float>& buffer, int numFrames) = 0;

    juce::String secondsText(juce::int64 frames) const;

    juce::String error;

private:
    int numChannels;
    double sampleRate;
    juce::int64 promisedLength;
    juce::int64 position = 0;
};

// An open input file, closed when it goes.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The result of opening a file: the input, or an error in the words described above.
struct OpenedInput
{
    std::unique_ptr<AudioInput> input;
    juce::String error;
};

// Opens INPUT by its content, whatever its extension (WAV, RF64, AIFF, AIFC, FLAC or Ogg Vorbis), and
// checks that it can be rendered: a regular file, mono or stereo, at 1 kHz or more.
OpenedInput openAudioInput(const juce::File& file);

// True when both paths name the same file, through links or different spellings.
bool isSameFile(const juce::File& a, const juce::File& b);
