#pragma once

#include <juce_core/juce_core.h>

namespace zoro::test
{
// A new, empty folder in the temporary directory for one test's files, deleted with everything in it when
// the object goes. Named by mkdtemp, so that tests running side by side in separate processes never share
// one (juce::File::getNonexistentChildFile looks and creates in two steps); invalid when it cannot be made.
class ScratchFolder
{
public:
    explicit ScratchFolder(const juce::String& prefix = "zororeva-vevu-test");
    ~ScratchFolder();

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const juce::File& get() const { return folder; }
    juce::File file(const juce::String& relativePath) const { return folder.getChildFile(relativePath); }

    // Writes the bytes (or the text as UTF-8) to a file under the folder, creating the folders on the way;
    // a failure fails the test.
    juce::File write(const juce::String& relativePath, const juce::MemoryBlock& bytes) const;
    juce::File writeText(const juce::String& relativePath, const juce::String& text) const;

    // Names and contents of every file below the folder, to show that a run changed nothing. Links and
    // special files are listed by name only: reading a pipe would wait for a writer.
    juce::StringPairArray snapshot() const;

private:
    juce::File folder;
};
} // namespace zoro::test
