#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The processor's state block as the standalone app keeps it: Base64 (JUCE's own encoding) under
// "filterState" in its settings file, a binary XML block holding the parameter tree.
namespace StandaloneSettings
{
// The value of the parameter with the given ID in the saved state; empty with the reason in error when the
// file, the state or the parameter is missing.
std::optional<float> readParameter(const juce::File& settingsFile, const juce::String& id,
                                   juce::String& error);

// Writes a new value for the parameter into the saved state; false with the reason in error.
bool writeParameter(const juce::File& settingsFile, const juce::String& id, float value, juce::String& error);
} // namespace StandaloneSettings
