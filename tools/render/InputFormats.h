#pragma once

#include "AudioInput.h"

// The reader of each format, for openAudioInput. Each takes the open file at its start and the file's
// size in bytes; on failure the error, in AudioInput's words, says what is wrong with the file. The
// channel count and sample rate are checked by the caller.
OpenedInput openWavInput(FileHandle file, juce::int64 fileSize);  // RIFF and RF64
OpenedInput openAiffInput(FileHandle file, juce::int64 fileSize); // AIFF and AIFF-C
OpenedInput openFlacInput(FileHandle file);
OpenedInput openOggVorbisInput(FileHandle file, juce::int64 fileSize);
