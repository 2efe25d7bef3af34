#include "SafeOutputFile.h"
#include "StopSignals.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr size_t kBufferSize = 1 << 16;
constexpr juce::int64 kWriteBackStep = 8 << 20;

juce::String quoted(const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}

juce::String systemError(int error)
{
    return std::strerror(error);
}

// The file a chain of symbolic links ends at, so a render through a link replaces what it points to.
juce::File followLinks(juce::File file)
{
    constexpr int maximumLinks = 40; // as the kernel allows
    for (int i = 0; i < maximumLinks && file.isSymbolicLink(); ++i)
        file = file.getLinkedTarget();
    return file;
}

// A device, pipe or socket: renaming over it would replace the node itself.
bool isSpecialFile(const juce::File& file)
{
    struct stat status
    {
    };
    return ::stat(file.getFullPathName().toRawUTF8(), &status) == 0 && !S_ISREG(status.st_mode) &&
           !S_ISDIR(status.st_mode);
}

// ".<name>.XXXXXX" beside the target, the name cut (at a character boundary) so that the whole stays
// within the system's limit for a file name, as long as the target's own name may be.
std::string temporaryName(const juce::File& target, std::mt19937& random)
{
    constexpr size_t suffixLength = 7;
    std::string name = target.getFileName().toStdString();
    const auto room = (size_t)NAME_MAX - 1 - suffixLength;
    if (name.size() > room)
    {
        name.resize(room);
        while (!name.empty() && ((unsigned char)name.back() & 0xc0) == 0x80)
            name.pop_back();
        if (!name.empty() && ((unsigned char)name.back() & 0x80) != 0)
            name.pop_back(); // the lead byte of the character that was cut
    }

    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<size_t> pick(0, sizeof(letters) - 2);
    std::string suffix = ".";
    while (suffix.size() < suffixLength)
        suffix += letters[pick(random)];

    return target.getParentDirectory().getFullPathName().toStdString() + "/." + name + suffix;
}

bool writeAll(int descriptor, const char* data, size_t size, juce::int64 offset)
{
    while (size > 0)
    {
        const auto written = ::pwrite(descriptor, data, size, (off_t)offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        size -= (size_t)written;
        offset += written;
    }
    return true;
}
} // namespace

SafeOutputFile::SafeOutputFile(const juce::File& targetFile, const juce::String& fileRole)
    : target(followLinks(targetFile)), role(fileRole)
{
}

SafeOutputFile::~SafeOutputFile()
{
    discard();
}

juce::String SafeOutputFile::describe() const
{
    return role + " " + quoted(target);
}

juce::String SafeOutputFile::writeError() const
{
    return systemError(firstError != 0 ? firstError : EIO);
}

juce::Result SafeOutputFile::create()
{
    const auto folder = target.getParentDirectory();
    const auto cannotWrite = "cannot write " + describe() + ": ";
    if (target.isDirectory())
        return juce::Result::fail(describe() + " is a folder; give a file name");
    if (isSpecialFile(target))
        return juce::Result::fail(describe() + " is a device, pipe or socket; give a file name");
    if (!folder.exists())
        return juce::Result::fail(cannotWrite + "the folder " + quoted(folder) + " does not exist");
    if (!folder.isDirectory())
        return juce::Result::fail(cannotWrite + quoted(folder) + " is not a folder");
    if (target.existsAsFile() && !target.hasWriteAccess())
        return juce::Result::fail(cannotWrite + "the file is read-only");

    // The name is registered before the file is made, so that a stop signal arriving at any moment after
    // the file appears finds it and removes it.
    thread_local std::mt19937 random{std::random_device{}()};
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && descriptor < 0 && error == EEXIST; ++attempt)
    {
        temporaryPath = temporaryName(target, random);
        registration = registerTemporaryFile(temporaryPath.c_str());
        if (registration < 0)
        {
            temporaryPath.clear();
            return juce::Result::fail(cannotWrite + "too many files are being written at once");
        }
        descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0)
        {
            error = errno;
            unregisterTemporaryFile(registration);
            registration = -1;
        }
    }
    if (descriptor < 0)
    {
        temporaryPath.clear();
        return juce::Result::fail(cannotWrite + "cannot create a file in " + quoted(folder) + " (" +
                                  systemError(error) + ")");
    }

    buffer.resize(kBufferSize);
    return juce::Result::ok();
}

bool SafeOutputFile::write(const void* data, size_t numBytes)
{
    if (descriptor < 0 || firstError != 0)
        return false;

    if (buffered + numBytes > buffer.size() && !flushBuffer())
        return false;

    if (numBytes >= buffer.size())
    {
        if (!writeAll(descriptor, static_cast<const char*>(data), numBytes, position))
        {
            firstError = errno;
            return false;
        }
    }
    else
    {
        std::memcpy(buffer.data() + buffered, data, numBytes);
        buffered += numBytes;
    }
    position += (juce::int64)numBytes;
    extent = juce::jmax(extent, position);
    return true;
}

bool SafeOutputFile::setPosition(juce::int64 newPosition)
{
    if (!flushBuffer() || newPosition < 0)
        return false;
    position = newPosition;
    return true;
}

bool SafeOutputFile::flushBuffer()
{
    if (firstError != 0 || descriptor < 0)
        return false;
    if (buffered > 0 && !writeAll(descriptor, buffer.data(), buffered, position - (juce::int64)buffered))
    {
        firstError = errno;
        return false;
    }
    buffered = 0;

    // The disk starts on what is written while the render goes on, so that the fsync in commit() has
    // little left to wait for.
    if (extent - writtenBack >= kWriteBackStep)
    {
        ::sync_file_range(descriptor, writtenBack, extent - writtenBack, SYNC_FILE_RANGE_WRITE);
        writtenBack = extent;
    }
    return true;
}

juce::Result SafeOutputFile::commit()
{
    const auto failed = [this](int error)
    {
        if (firstError == 0)
            firstError = error;
        return juce::Result::fail("writing " + describe() + " failed (" + writeError() +
                                  "); it was left as it was");
    };

    if (!flushBuffer())
        return failed(EIO);

    // Every write was checked; the size read back from the system is the last word.
    struct stat status
    {
    };
    if (::fstat(descriptor, &status) != 0)
        return failed(errno);
    if ((juce::int64)status.st_size != extent)
        return failed(EIO);
    if (::fsync(descriptor) != 0)
        return failed(errno);

    // A replaced file keeps its permissions.
    struct stat existing
    {
    };
    if (::stat(target.getFullPathName().toRawUTF8(), &existing) == 0)
        ::fchmod(descriptor, existing.st_mode & 07777);

    const auto closed = ::close(descriptor);
    descriptor = -1;
    if (closed != 0)
        return failed(errno);

    if (::rename(temporaryPath.c_str(), target.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail("cannot replace " + describe() + " with the new file (" +
                                  systemError(errno) + "); it was left as it was");

    unregisterTemporaryFile(registration);
    registration = -1;
    temporaryPath.clear();

    // The rename itself reaches the disk with the folder.
    const auto folder =
        ::open(target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        ::fsync(folder);
        ::close(folder);
    }
    return juce::Result::ok();
}

void SafeOutputFile::discard()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    if (!temporaryPath.empty())
        ::unlink(temporaryPath.c_str());
    temporaryPath.clear();
    unregisterTemporaryFile(registration);
    registration = -1;
}
