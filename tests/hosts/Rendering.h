#pragma once

#include <juce_core/juce_core.h>

// Command-line renders through a built VST3 or LV2, set up like the product's render tool: preset, then
// each --set value through the parameter's normalised value, before prepareToPlay; then consecutive blocks.
int runRender(const juce::StringArray& args);

// Writes the validator's test programme as a 32-bit float WAV file.
int runMakeSignal(const juce::StringArray& args);

// Writes two mono files of one rate and length as the channels of one stereo 32-bit float WAV file.
int runJoin(const juce::StringArray& args);

// Compares two audio files sample by sample; exit 0 only when they are bit for bit the same, or with a
// settling time, when from that time on no sample differs by more than the tolerance.
int runCompare(const juce::StringArray& args);
