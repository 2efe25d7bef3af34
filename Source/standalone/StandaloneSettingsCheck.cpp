#include "standalone/StandaloneSettingsCheck.h"

#include "base/Utf8Check.h"
#include "base/XmlNestingCheck.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zoro
{
namespace
{
using Result = SettingsFileCheck::Result;

// JUCE's settings code looks at the root element's name in the file's first 8192 bytes before it reads the
// whole file, and reads nothing when the root's start tag does not end within them.
constexpr size_t kRootLookAheadBytes = 8192;

// The kernel's own limit on the links it follows in one path.
constexpr int kMaxLinksFollowed = 40;

// The names JUCE's settings file and standalone wrapper use.
constexpr const char* kRootTag = "PROPERTIES";
constexpr const char* kEntryTag = "VALUE";
constexpr const char* kStateKey = "filterState";

// The settings path with every symbolic link followed. When a file is at the end, the system resolves the
// path; when none is (yet), the links are followed by name to where the file will be made. Invalid for a
// loop of links.
juce::File followLinks(const juce::File& file)
{
    char resolved[PATH_MAX];
    if (::realpath(file.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::File(juce::String::fromUTF8(resolved));

    auto path = file;
    for (int followed = 0; path.isSymbolicLink(); ++followed)
    {
        if (followed == kMaxLinksFollowed)
            return {};
        path = path.getLinkedTarget();
    }
    return path;
}

// Reads a regular file whole, up to one byte past the limit. Opening does not block: a FIFO that took the
// file's place after it was looked at is seen by fstat and left alone.
Result readRegularFile(const juce::File& file, juce::MemoryBlock& bytes)
{
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Result::unreadable;

    auto result = Result::sound;
    struct stat info;
    if (::fstat(fd, &info) != 0)
        result = Result::unreadable;
    else if (!S_ISREG(info.st_mode))
        result = Result::notAFile;
    else
    {
        char buffer[65536];
        for (;;)
        {
            const auto count = ::read(fd, buffer, sizeof(buffer));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                result = Result::unreadable;
            if (count <= 0)
                break;

            bytes.append(buffer, (size_t)count);
            if ((juce::int64)bytes.getSize() > SettingsFileCheck::kMaxFileBytes)
            {
                result = Result::tooLarge;
                break;
            }
        }
    }

    ::close(fd);
    return result;
}

// The text JUCE's parser reads from the file: UTF-8 after an optional byte order mark, up to the first
// zero byte.
Result decodeText(const juce::MemoryBlock& bytes, juce::String& text)
{
    const auto* start = static_cast<const char*>(bytes.getData());
    const auto* end = start + bytes.getSize();
    if (bytes.getSize() >= 3 && juce::CharPointer_UTF8::isByteOrderMark(start))
        start += 3;
    end = std::find(start, end, '\0');

    if (!isWellFormedUtf8(start, (size_t)(end - start)))
        return Result::notUtf8;

    text = juce::String(juce::CharPointer_UTF8(start), juce::CharPointer_UTF8(end));
    return Result::sound;
}

// The value JUCE's settings file gives an entry: its child element as one line of text, or else its "val".
juce::String entryValue(const juce::XmlElement& entry)
{
    if (const auto* child = entry.getFirstChildElement())
        return child->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return entry.getStringAttribute("val");
}

// JUCE decodes the state with the number before the first dot as the block's length, read as a 32-bit
// integer that wraps; without a dot it decodes nothing.
bool stateLengthIsSafe(const juce::String& base64)
{
    const auto dot = base64.indexOfChar('.');
    if (dot < 0)
        return true;

    const auto length = base64.substring(0, dot).getIntValue();
    return length >= 0 && length <= SettingsFileCheck::kMaxStateBlockBytes;
}

// Whether the root element JUCE finds in the file's first bytes is a settings file's. Those bytes are cut
// back to a character boundary: JUCE's own look-ahead ends where the count ends, but a start tag that
// reaches that far fails either way.
bool rootIsSettingsWithinLookAhead(const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*>(bytes.getData());
    auto end = std::min(bytes.getSize(), kRootLookAheadBytes);
    while (end < bytes.getSize() && end > 0 && ((unsigned char)data[end] & 0xC0) == 0x80)
        --end;

    juce::MemoryBlock lookAhead(data, end);
    juce::String text;
    if (decodeText(lookAhead, text) != Result::sound)
        return false;

    const auto root = juce::XmlDocument(text).getDocumentElement(true);
    return root != nullptr && root->getTagName().equalsIgnoreCase(kRootTag);
}

// Text between elements, which the app never writes. JUCE's settings code reads an entry that holds an
// element by writing that element back as one line of text, and crashes (it writes a null line break)
// where text is followed by an element with long attributes. The depth is limited by the nesting check.
bool holdsText(const juce::XmlElement& element)
{
    for (const auto* child = element.getFirstChildElement(); child != nullptr;
         child = child->getNextElement())
        if (child->isTextElement() || holdsText(*child))
            return true;
    return false;
}

Result checkContent(const juce::MemoryBlock& bytes)
{
    juce::String text;
    if (const auto decoded = decodeText(bytes, text); decoded != Result::sound)
        return decoded;

    if (measureXmlNesting(text, SettingsFileCheck::kMaxNesting) < 0)
        return Result::tooDeep;

    // JUCE takes the tags in any case (and asserts where the case differs).
    const auto root = juce::parseXML(text);
    if (root == nullptr || !root->getTagName().equalsIgnoreCase(kRootTag) ||
        !rootIsSettingsWithinLookAhead(bytes))
        return Result::notSettings;

    if (root->getNumChildElements() > SettingsFileCheck::kMaxEntries)
        return Result::tooManyEntries;

    if (holdsText(*root))
        return Result::notSettings;

    for (const auto* entry : root->getChildIterator())
        if (entry->getTagName().equalsIgnoreCase(kEntryTag) &&
            entry->getStringAttribute("name") == kStateKey && !stateLengthIsSafe(entryValue(*entry)))
            return Result::badStateLength;

    return Result::sound;
}
} // namespace

SettingsFileCheck checkSettingsFile(const juce::File& settingsFile)
{
    const auto file = followLinks(settingsFile);
    if (file == juce::File())
        return {Result::notAFile, settingsFile};

    struct stat info;
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return {errno == ENOENT ? Result::absent : Result::unreadable, file};
    if (!S_ISREG(info.st_mode))
        return {Result::notAFile, file};
    if (info.st_size > SettingsFileCheck::kMaxFileBytes)
        return {Result::tooLarge, file};

    juce::MemoryBlock bytes;
    if (const auto read = readRegularFile(file, bytes); read != Result::sound)
        return {read, file};

    return {bytes.isEmpty() ? Result::absent : checkContent(bytes), file};
}

juce::File moveDamagedFileAside(const juce::File& damagedFile)
{
    const auto path = damagedFile.getFullPathName();
    for (int copy = 1; copy <= kMaxDamagedCopies; ++copy)
    {
        const juce::File aside(path + ".damaged" + (copy == 1 ? juce::String() : "-" + juce::String(copy)));
        if (::renameat2(AT_FDCWD, path.toRawUTF8(), AT_FDCWD, aside.getFullPathName().toRawUTF8(),
                        RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST)
            return {};
    }
    return {};
}
} // namespace zoro
