#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// A file written in full before it replaces its target: the data goes to a hidden temporary file beside
// the target, every write is checked, and commit() flushes it to the disk and renames it into place. A
// failed or interrupted write leaves the target as it was, and the temporary file is removed (by the
// destructor, or by the signal handlers, which it is registered with). A target reached through
// symbolic links is written where the links lead, and the links stay.
class SafeOutputFile
{
public:
    // role names the file in messages ("OUTPUT", "the report").
    SafeOutputFile(const juce::File& targetFile, const juce::String& role);
    ~SafeOutputFile();

    // Checks that the target can be written and creates the temporary file.
    juce::Result create();

    // Buffered writes at the current position; false once any write has failed.
    bool write(const void* data, size_t numBytes);
    bool setPosition(juce::int64 newPosition);
    juce::int64 getPosition() const { return position; }
    bool hasFailed() const { return firstError != 0; }

    // Writes out the buffer, checks the file's size, flushes it to the disk, gives it the permissions of
    // the file it replaces and renames it over the target.
    juce::Result commit();

    const juce::File& getTarget() const { return target; }
    // "OUTPUT '…'" or as given by role.
    juce::String describe() const;
    // Why the first failed write failed, in the system's words.
    juce::String writeError() const;

private:
    bool flushBuffer();
    void discard();

    juce::File target;
    juce::String role;
    std::string temporaryPath;
    int descriptor = -1;
    int registration = -1;
    std::vector<char> buffer;
    size_t buffered = 0;
    juce::int64 position = 0;    // where the next byte goes
    juce::int64 extent = 0;      // the file's size once the buffer is written
    juce::int64 writtenBack = 0; // the disk has been asked to write up to here
    int firstError = 0;          // errno of the first failed write

    JUCE_DECLARE_NON_COPYABLE(SafeOutputFile)
};
