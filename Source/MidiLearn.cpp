/*
 * Gives empty bodies to the MIDI and automation hooks that processBlock, timerCallback and the
 * destructor call.
 */
#include "PluginProcessor.h"

void ZororevaVevuAudioProcessor::handleMidiControllers(const juce::MidiBuffer&) {}
void ZororevaVevuAudioProcessor::pushAutomationEvent(int, float) {}
void ZororevaVevuAudioProcessor::flushAutomationEventsOnMessageThread() {}
void ZororevaVevuAudioProcessor::endOpenGestures() {}
