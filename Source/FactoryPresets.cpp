/*
 * Reports a single program with index 0 and an empty name, and ignores requests to load, select or
 * rename one.
 */
#include "PluginProcessor.h"

void ZororevaVevuAudioProcessor::loadFactoryPreset(int) {}
// JUCE asks for at least 1 here, since some hosts cope badly with 0.
int ZororevaVevuAudioProcessor::getNumPrograms() { return 1; }
int ZororevaVevuAudioProcessor::getCurrentProgram() { return 0; }
void ZororevaVevuAudioProcessor::setCurrentProgram(int) {}
const juce::String ZororevaVevuAudioProcessor::getProgramName(int) { return {}; }
void ZororevaVevuAudioProcessor::changeProgramName(int, const juce::String&) {}
void ZororevaVevuAudioProcessor::parameterChanged(const juce::String&, float) {}
