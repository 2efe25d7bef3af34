#pragma once

#include "PluginUnderTest.h"

// Each group prints one report line per check for the plug-in it is given.
void runDescriptionChecks(PluginUnderTest& plugin, ValidationReport& report);
void runProcessingChecks(PluginUnderTest& plugin, ValidationReport& report);
void runStateChecks(PluginUnderTest& plugin, ValidationReport& report);
void runControllerChecks(PluginUnderTest& plugin, ValidationReport& report);
void runEditorChecks(PluginUnderTest& plugin, ValidationReport& report);

// The LV2 build through the plain LV2 interface, as hosts that are not JUCE's load it.
void runLv2InterfaceChecks(const juce::File& bundle, const juce::String& uri, ValidationReport& report);

// Moves the state of one format's instance into the other's and back.
void runCrossFormatStateCheck(PluginUnderTest& vst3, PluginUnderTest& lv2, ValidationReport& report);

// The processing-call sites the other checks found, after all of them have run.
void reportRealtimeSafety(PluginUnderTest& plugin, ValidationReport& report);
