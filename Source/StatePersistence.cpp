#include "PluginProcessor.h"

void ZororevaVevuAudioProcessor::getStateInformation(juce::MemoryBlock&) {}
void ZororevaVevuAudioProcessor::setStateInformation(const void*, int) {}
