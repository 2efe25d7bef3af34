#pragma once

#include "AudioInput.h"

// The plain frames of WAV and AIFF files, as their headers (read by WavAiffHeaders.cpp) describe them.
enum class Encoding
{
    signedInt,
    unsignedInt,
    floatingPoint
};

// Where the frames are and how each sample is stored.
struct PcmLayout
{
    int numChannels = 0;
    double sampleRate = 0.0;
    Encoding encoding = Encoding::signedInt;
    int bytesPerSample =
        0; // 1 to 4 for integers (left-justified when the bit depth is less), 4 or 8 for floats
    bool bigEndian = false;
    juce::int64 dataStart = 0;
    juce::int64 numFrames = 0;
};

// Reads the frames of the layout from the file, numFrames of them from dataStart on; an error, in
// AudioInput's words, when the file cannot be positioned there.
OpenedInput openPcmInput(FileHandle file, const PcmLayout& layout);
