#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace zoro
{
// The sizes the editor can be shown at, in per cent of its 890 x 310 pixels.
inline constexpr std::array<int, 4> kZoomPercentages{{100, 125, 150, 200}};

// How one user likes every editor they open to look. These are not part of a session: a session
// opens the same for everyone, so they live in a file in the user's settings folder and never in the
// state block.
struct EditorPreferences
{
    bool metersShown = false; // gain reduction and levels in the display window
    int zoomPercent = 100;    // one of kZoomPercentages

    float zoomScale() const { return static_cast<float>(zoomPercent) / 100.0f; }

    bool operator==(const EditorPreferences& other) const
    {
        return metersShown == other.metersShown && zoomPercent == other.zoomPercent;
    }
    bool operator!=(const EditorPreferences& other) const { return !(*this == other); }
};

// "preferences.xml" in a folder named after the product in the user's settings folder (on Linux
// ~/.config/Zororeva Vevu/, beside the standalone app's own settings file).
juce::File getEditorPreferencesFile();

// The preferences the file holds. Whatever the file cannot say (it is missing, empty, unreadable or
// damaged, or a value is not one of the choices) is the default, silently. Any thread; reads the
// file once.
EditorPreferences loadEditorPreferences(const juce::File& file);

// Replaces the file with these preferences in one step: written beside it, then renamed into place,
// so a reader sees the old file or the new one and never a part. Makes the folder when needed. False
// when the file cannot be written; it is then left as it was.
bool saveEditorPreferences(const EditorPreferences& preferences, const juce::File& file);
} // namespace zoro
