#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Writes the image as a PNG file and prints its path; says so on stderr when it cannot.
bool writePngFile(const juce::Image& image, const juce::File& file);

// Writes contact sheets of every control of the look and feel in every state into the folder:
// PREFIXknobs.png, PREFIXswitches.png, PREFIXbuttons.png and PREFIXtext.png, each also enlarged three
// times (-3x). The knobs are set up like the editor's knob given. Message thread.
bool writeControlSheets(const juce::Slider& editorKnob, const juce::File& folder, const juce::String& prefix);
