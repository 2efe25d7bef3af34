// Ogg Vorbis through the system's libvorbisfile. A file may chain several streams one after another:
// they are rendered end to end when they share a channel count and rate, and the file is refused when
// they do not (the framework's reader writes a later link's channels into buffers sized for the first).
// The links and the length come from opening the file for seeking; the audio is decoded in one pass from
// the start, as a stream, since seeking decodes skip a link whose audio fits on one page.
#include "InputFormats.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <vector>

namespace
{
size_t readCallback(void* destination, size_t size, size_t count, void* file)
{
    return std::fread(destination, size, count, static_cast<std::FILE*>(file));
}

int seekCallback(void* file, ogg_int64_t offset, int whence)
{
    return ::fseeko(static_cast<std::FILE*>(file), (off_t)offset, whence);
}

long tellCallback(void* file)
{
    return (long)::ftello(static_cast<std::FILE*>(file));
}

juce::String layoutText(const vorbis_info& info)
{
    return juce::String(info.channels) + (info.channels == 1 ? " channel" : " channels") + " at " +
           juce::String(info.rate) + " Hz";
}

// True when the last whole page of the file (trailing bytes that are no page are allowed) carries the
// end-of-stream mark, as the last page of a finished stream does. A file cut short ends inside a page, or
// after one without the mark.
bool endsWithEndOfStream(std::FILE* file, juce::int64 fileSize)
{
    constexpr juce::int64 largestPage = 27 + 255 + 255 * 255;
    const auto tailSize = (size_t)juce::jmin(fileSize, 2 * largestPage);
    std::vector<unsigned char> tail(tailSize);
    if (::fseeko(file, (off_t)(fileSize - (juce::int64)tailSize), SEEK_SET) != 0 ||
        std::fread(tail.data(), 1, tailSize, file) != tailSize)
        return false;

    for (auto start = (juce::int64)tailSize - 27; start >= 0; --start)
    {
        const auto* page = tail.data() + start;
        if (std::memcmp(page, "OggS", 4) != 0)
            continue;
        const auto headerSize = (size_t)(27 + page[26]);
        if ((size_t)start + headerSize > tailSize)
            continue;
        size_t bodySize = 0;
        for (size_t i = 27; i < headerSize; ++i)
            bodySize += page[i];
        if ((size_t)start + headerSize + bodySize > tailSize)
            continue;

        // A whole page only if its checksum holds: "OggS" may turn up inside a page's data.
        std::vector<unsigned char> header(page, page + headerSize);
        ogg_page copy{header.data(), (long)headerSize, const_cast<unsigned char*>(page + headerSize),
                      (long)bodySize};
        ogg_page_checksum_set(&copy);
        if (std::memcmp(header.data() + 22, page + 22, 4) == 0)
            return (page[5] & 0x04) != 0;
    }
    return false;
}

// An open libvorbisfile handle, cleared when it goes.
struct VorbisFile
{
    OggVorbis_File file{};
    bool open = false;

    VorbisFile() = default;
    ~VorbisFile()
    {
        if (open)
            ov_clear(&file);
    }
    JUCE_DECLARE_NON_COPYABLE(VorbisFile)
};

class OggVorbisInput final : public AudioInput
{
public:
    OggVorbisInput(FileHandle fileToRead, std::unique_ptr<VorbisFile> opened, int channels, double rate,
                   juce::int64 promised)
        : AudioInput(channels, rate, promised), file(std::move(fileToRead)), vorbis(std::move(opened))
    {
    }

private:
    int readFrames(juce::AudioBuffer<float>& buffer, int numFrames) override
    {
        int done = 0;
        while (done < numFrames)
        {
            float** samples = nullptr;
            int link = 0;
            const auto count = ov_read_float(&vorbis->file, &samples, numFrames - done, &link);
            if (count == 0)
                break;

            // Read as a stream, the decoder reports a gap where one link ends and the next begins; only
            // a gap within a link means lost audio.
            if (count == OV_HOLE)
            {
                gapAt = getPosition() + done;
                continue;
            }

            const auto* info = count > 0 ? ov_info(&vorbis->file, link) : nullptr;
            const auto lostAudio = gapAt >= 0 && link == currentLink;
            if (info == nullptr || lostAudio || info->channels != getNumChannels() ||
                (double)info->rate != getSampleRate())
            {
                error = lostAudio
                            ? "is damaged at " + secondsText(gapAt) + ": part of its Ogg stream is missing"
                            : "is damaged at " + secondsText(getPosition() + done) +
                                  ": its Ogg stream cannot be decoded";
                return -1;
            }
            gapAt = -1;
            currentLink = link;

            for (int channel = 0; channel < getNumChannels(); ++channel)
                buffer.copyFrom(channel, done, samples[channel], (int)count);
            done += (int)count;
        }
        return done;
    }

    FileHandle file;
    std::unique_ptr<VorbisFile> vorbis;
    int currentLink = 0;
    juce::int64 gapAt = -1; // where the decoder last reported a gap, until audio follows
};
} // namespace

OpenedInput openOggVorbisInput(FileHandle file, juce::int64 fileSize)
{
    const juce::String unreadable =
        "is not an audio file this tool can read (WAV, AIFF, FLAC or Ogg Vorbis), or it is damaged";
    if (!endsWithEndOfStream(file.get(), fileSize))
        return {nullptr, "is truncated or damaged: its Ogg stream stops before its last page"};

    // The file stays ours: libvorbisfile gets no close function.
    std::rewind(file.get());
    VorbisFile seekable;
    const ov_callbacks seeking{readCallback, seekCallback, nullptr, tellCallback};
    seekable.open = ov_open_callbacks(file.get(), &seekable.file, nullptr, 0, seeking) == 0;
    if (!seekable.open)
        return {nullptr, unreadable};

    const auto* first = ov_info(&seekable.file, 0);
    if (first == nullptr)
        return {nullptr, "is damaged: its Ogg stream cannot be read"};
    for (int link = 1; link < ov_streams(&seekable.file); ++link)
    {
        const auto* info = ov_info(&seekable.file, link);
        if (info == nullptr)
            return {nullptr, "is damaged: a chained Ogg stream cannot be read"};
        if (info->channels != first->channels || info->rate != first->rate)
            return {nullptr, "chains Ogg streams of different layouts (" + layoutText(*first) + ", then " +
                                 layoutText(*info) + " from stream " + juce::String(link + 1) +
                                 " on); split it into one file per stream"};
    }
    const auto total = (juce::int64)ov_pcm_total(&seekable.file, -1);
    const auto channels = first->channels;
    const auto rate = (double)first->rate;

    std::rewind(file.get());
    auto streaming = std::make_unique<VorbisFile>();
    const ov_callbacks reading{readCallback, nullptr, nullptr, nullptr};
    streaming->open = ov_open_callbacks(file.get(), &streaming->file, nullptr, 0, reading) == 0;
    if (!streaming->open)
        return {nullptr, unreadable};

    return {std::make_unique<OggVorbisInput>(std::move(file), std::move(streaming), channels, rate,
                                             total > 0 ? total : -1),
            {}};
}
