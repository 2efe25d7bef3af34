/*
 * Ties a folder on disk to the lifetime of an object and reads or writes files below it. The
 * constructor fixes the path; if the folder could not be made, it stays an invalid File, and the
 * destructor then deletes nothing. Text goes through the same path as raw bytes, so both create
 * parent folders and report failures alike.
 */
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

namespace zoro::test
{
namespace
{
juce::File makeUniqueTemporaryFolder(const juce::String& prefix)
{
    std::string pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getChildFile(prefix + "-XXXXXX")
                              .getFullPathName()
                              .toStdString();
    // mkdtemp overwrites the six X's in pattern itself, so the string holds the real name only
    // after the call succeeds.
    return ::mkdtemp(pattern.data()) != nullptr ? juce::File(juce::String(pattern)) : juce::File();
}
} // namespace

ScratchFolder::ScratchFolder(const juce::String& prefix) : folder(makeUniqueTemporaryFolder(prefix)) {}

ScratchFolder::~ScratchFolder()
{
    if (folder != juce::File())
        folder.deleteRecursively();
}

juce::File ScratchFolder::write(const juce::String& relativePath, const juce::MemoryBlock& bytes) const
{
    const auto target = file(relativePath);
    target.getParentDirectory().createDirectory();
    // EXPECT rather than ASSERT: after a failed write the test carries on and still gets the path.
    EXPECT_TRUE(target.replaceWithData(bytes.getData(), bytes.getSize())) << target.getFullPathName();
    return target;
}

juce::File ScratchFolder::writeText(const juce::String& relativePath, const juce::String& text) const
{
    return write(relativePath, juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

juce::StringPairArray ScratchFolder::snapshot() const
{
    juce::StringPairArray contents;
    for (const auto& entry : juce::RangedDirectoryIterator(
             folder, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
    {
        const auto& found = entry.getFile();
        struct stat status
        {
        };
        juce::MemoryBlock data;
        // lstat examines a link itself, not its target, so links, like folders, keep empty data.
        if (::lstat(found.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG(status.st_mode))
            found.loadFileAsData(data);
        contents.set(found.getRelativePathFrom(folder), data.toBase64Encoding());
    }
    return contents;
}
} // namespace zoro::test
