/*
 * Opens an audio file, picks its decoder by its first bytes and holds the audio it delivers
 * against the promised length. openAudioInput() checks the open descriptor, wraps it in a
 * FileHandle and moves that into the decoder that sniff() points to; checkLayout() then judges the
 * channels and rate the decoder found. After that the caller repeats read(), which gets its frames
 * from the decoder's readFrames() and keeps the running position.
 */
#include "AudioInput.h"
#include "InputFormats.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Below this the chain's filters and time constants mean nothing; no real recording is made there.
constexpr double kMinimumSampleRate = 1000.0;
// The largest rate a WAV header can carry.
constexpr double kMaximumSampleRate = (double)std::numeric_limits<juce::uint32>::max();

enum class Format
{
    unknown,
    wav,
    aiff,
    flac,
    oggVorbis
};

Format sniff(const unsigned char* start, size_t size)
{
    // The size is tested before the bytes: in a file of 10 bytes the test at offset 8 needs 12 and
    // gives false, instead of comparing bytes that were not read.
    const auto is = [start, size](size_t offset, const char* id)
    { return size >= offset + 4 && std::memcmp(start + offset, id, 4) == 0; };

    // RIFF and FORM also hold other kinds of data, so the type at offset 8, after the four size
    // bytes, must match too.
    if ((is(0, "RIFF") || is(0, "RF64")) && is(8, "WAVE"))
        return Format::wav;
    if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC")))
        return Format::aiff;
    if (is(0, "fLaC") || (size >= 3 && std::memcmp(start, "ID3", 3) == 0)) // libFLAC skips an ID3v2 tag
        return Format::flac;
    if (is(0, "OggS"))
        return Format::oggVorbis;
    return Format::unknown;
}

juce::String checkLayout(const AudioInput& input)
{
    const auto channels = input.getNumChannels();
    if (channels < 1)
        return "has no audio channels";
    if (channels > 2)
        return "has " + juce::String(channels) + " channels; only mono and stereo files can be rendered";

    const auto rate = input.getSampleRate();
    if (!std::isfinite(rate) || rate <= 0.0 || rate > kMaximumSampleRate)
        return "has an invalid sample rate (" + juce::String(rate) + " Hz)";
    // A rate of 500 Hz is valid but too low, so it gets its own message; 0 or NaN has already been
    // called invalid.
    if (rate < kMinimumSampleRate)
        return "has a sample rate of " + juce::String(rate) + " Hz; only files at " +
               juce::String(kMinimumSampleRate) + " Hz or more can be rendered";
    return {};
}

OpenedInput fail(const juce::String& error)
{
    return {nullptr, error};
}
} // namespace

int AudioInput::read(juce::AudioBuffer<float>& buffer, int numFrames)
{
    const auto count = readFrames(buffer, numFrames);
    if (count < 0)
        return -1;

    position += count;
    // A short count means the audio has ended. With 1000 frames promised and blocks of 512, a file
    // that ends after 900 gives 512, then 388; 900 is below 1000, so the second call returns -1. A
    // promise of -1 turns the check off.
    if (count < numFrames && promisedLength >= 0 && position < promisedLength)
    {
        error = "is truncated or damaged: it gives its length as " + secondsText(promisedLength) +
                ", but its audio ends at " + secondsText(position);
        return -1;
    }
    return count;
}

juce::String AudioInput::secondsText(juce::int64 frames) const
{
    return juce::String((double)frames / sampleRate, 2) + " s";
}

OpenedInput openAudioInput(const juce::File& file)
{
    // Non-blocking, so that a pipe with no writer does not hang the open; the file type is checked on
    // the open file itself, so nothing can swap it in between.
    const auto descriptor = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return fail(errno == ENOENT || errno == ENOTDIR
                        ? juce::String("does not exist")
                        : "cannot be read (" + juce::String(std::strerror(errno)) + ")");

    struct stat status
    {
    };
    // The order matters: the type is checked, clearing the flags makes later reads block again,
    // and only then does the FILE take over the descriptor. When a step fails, handle is null and
    // the descriptor must still be closed by hand.
    FileHandle handle(::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                              ::fcntl(descriptor, F_SETFL, 0) == 0
                          ? ::fdopen(descriptor, "rb")
                          : nullptr);
    if (handle == nullptr)
    {
        ::close(descriptor);
        return fail(S_ISDIR(status.st_mode) ? "is a folder, not an audio file"
                                            : "is a device, pipe or socket, not an audio file");
    }
    const auto fileSize = (juce::int64)status.st_size;
    if (fileSize == 0)
        return fail("is empty");

    // Twelve bytes cover the furthest test in sniff(), offset 8 plus 4. The rewind lets the
    // decoder start at byte 0.
    unsigned char start[12] = {};
    const auto startSize = std::fread(start, 1, sizeof(start), handle.get());
    std::rewind(handle.get());

    OpenedInput opened;
    switch (sniff(start, startSize))
    {
        case Format::wav:
            opened = openWavInput(std::move(handle), fileSize);
            break;
        case Format::aiff:
            opened = openAiffInput(std::move(handle), fileSize);
            break;
        case Format::flac:
            opened = openFlacInput(std::move(handle));
            break;
        case Format::oggVorbis:
            opened = openOggVorbisInput(std::move(handle), fileSize);
            break;
        case Format::unknown:
            return fail(
                "is not an audio file this tool can read (WAV, AIFF, FLAC or Ogg Vorbis), or it is damaged");
    }

    if (opened.input != nullptr)
        if (const auto error = checkLayout(*opened.input); error.isNotEmpty())
            return fail(error);
    return opened;
}

bool isSameFile(const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    struct stat statA
    {
    };
    struct stat statB
    {
    };
    // Inode numbers repeat across file systems, so the device must match as well.
    return ::stat(a.getFullPathName().toRawUTF8(), &statA) == 0 &&
           ::stat(b.getFullPathName().toRawUTF8(), &statB) == 0 && statA.st_dev == statB.st_dev &&
           statA.st_ino == statB.st_ino;
}
