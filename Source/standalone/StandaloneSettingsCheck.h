#pragma once

#include <juce_core/juce_core.h>

namespace zoro
{
// The standalone app keeps its audio set-up, window position and processor state in one settings file,
// which JUCE's own code reads and writes with no limits: a FIFO hangs its start, a document nested deep
// enough overflows its parser's stack, a Base64 value whose length prefix is negative makes it ask for
// exabytes, tens of thousands of entries take seconds to minutes, and whatever it cannot read whole it
// overwrites at the next quit. The app checks the file with this before anything else reads it.
struct SettingsFileCheck
{
    enum class Result
    {
        absent,         // nothing there, or an empty file: the app starts with defaults
        sound,          // safe for JUCE to read and rewrite
        notAFile,       // a FIFO, device, socket, folder or loop of links: neither read nor written
        unreadable,     // cannot be opened or read (permissions, I/O error): neither read nor written
        tooLarge,       // damaged: larger than any settings file the app writes
        notUtf8,        // damaged: not well-formed UTF-8, which JUCE's parser reads past the end of
        tooDeep,        // damaged: nested too deep, or markup the parser cannot read safely
        notSettings,    // damaged: not XML, truncated, another document, or text between elements
        tooManyEntries, // damaged: more entries than the app would ever write
        badStateLength, // damaged: the processor state's length prefix is negative or too large
    };

    // A real settings file holds about 1 KB: the audio set-up, the window position, the input mute and
    // the processor state (a block of about 520 bytes, in Base64). A thousand times that still reads in
    // milliseconds.
    static constexpr juce::int64 kMaxFileBytes = 1 << 20;

    // Base64 holds three bytes in every four characters, so no state block longer than this fits in a
    // file the app would read. JUCE allocates and zeroes whatever length the prefix names.
    static constexpr int kMaxStateBlockBytes = (int)(kMaxFileBytes / 4 * 3);

    // The file nests three levels (the root, its entries, the audio set-up's own element), four with
    // MIDI inputs in the set-up; JUCE's parser recurses once per level.
    static constexpr int kMaxNesting = 32;

    // The app writes six entries. JUCE looks each entry up among those read before it, so the time to
    // read n entries grows with n²: a thousand take milliseconds, 50,000 seconds to a minute.
    static constexpr int kMaxEntries = 1000;

    Result result;

    // The file to read, write or move aside: the settings path with every symbolic link followed, so that
    // a link stays a link and the file it points to is the one rewritten.
    juce::File file;

    bool isDamaged() const noexcept { return result >= Result::tooLarge; }
    bool isUsable() const noexcept { return result == Result::absent || result == Result::sound; }
};

SettingsFileCheck checkSettingsFile(const juce::File& settingsFile);

// Damaged copies kept beside the settings file; past this many the app stops moving files aside.
inline constexpr int kMaxDamagedCopies = 100;

// Renames a damaged file to NAME.damaged, or to NAME.damaged-2, -3 … when that name is taken: an earlier
// damaged copy is never replaced. Returns the new name, or an invalid File when no name was free or the
// rename failed (the file is then where it was).
juce::File moveDamagedFileAside(const juce::File& damagedFile);
} // namespace zoro
