// Plain frames, converted to float as the framework's readers convert them, by a routine made for each
// container size, byte order and encoding.
#include "PcmInput.h"

#include <cerrno>
#include <cstring>

namespace
{
// One sample stored in Bytes bytes, as float the way the framework's readers convert it: integers
// left-justified to 32 bits and scaled by 2^-31, floats as they are.
template<int Bytes, bool BigEndian, Encoding Kind>
inline float decodeSample(const unsigned char* bytes)
{
    if constexpr (Kind == Encoding::floatingPoint)
    {
        // The bytes are put in little-endian order, which memcpy then takes as the host's:
        // big-endian 3F 80 00 00 becomes 00 00 80 3F, or 1.0. Copying also avoids reading a float
        // from an unaligned address.
        unsigned char ordered[Bytes];
        for (int i = 0; i < Bytes; ++i)
            ordered[i] = bytes[BigEndian ? Bytes - 1 - i : i];
        if constexpr (Bytes == 8)
        {
            double value = 0.0;
            std::memcpy(&value, ordered, sizeof(value));
            return (float)value;
        }
        else
        {
            float value = 0.0f;
            std::memcpy(&value, ordered, sizeof(value));
            return value;
        }
    }
    else
    {
        // Gathers the most significant byte first, whichever end it is stored at. Little-endian
        // 24-bit 00 00 40 gives 0x400000, the shift below makes it 0x40000000, and the scale makes
        // that 0.5.
        juce::uint32 value = 0;
        for (int i = 0; i < Bytes; ++i)
            value = (value << 8) | bytes[BigEndian ? i : Bytes - 1 - i];
        value <<= 32 - 8 * Bytes;
        // Unsigned samples have their midpoint at 0x80. Flipping the top bit moves it to zero, so
        // 0x80 decodes to 0.0 and 0x00 to -1.0.
        if constexpr (Kind == Encoding::unsignedInt)
            value ^= 0x80000000u;
        constexpr float scale = 1.0f / 2147483648.0f;
        // The cast to a signed type must come before the one to float, or negative samples would
        // turn into large positive ones.
        return (float)(juce::int32)value * scale;
    }
}

// Interleaved frames into the channels of a buffer, from offset on.
using Converter = void (*)(const unsigned char* bytes, int numChannels, int count,
                           juce::AudioBuffer<float>& buffer, int offset);

// The format is fixed by the template arguments, so no sample pays for choosing it. The buffer
// must already have numChannels channels and room for offset + count frames.
template<int Bytes, bool BigEndian, Encoding Kind>
void convertFrames(const unsigned char* bytes, int numChannels, int count, juce::AudioBuffer<float>& buffer,
                   int offset)
{
    auto* const* channels = buffer.getArrayOfWritePointers();
    for (int frame = 0; frame < count; ++frame)
        for (int channel = 0; channel < numChannels; ++channel, bytes += Bytes)
            channels[channel][offset + frame] = decodeSample<Bytes, BigEndian, Kind>(bytes);
}

// Picks the routine once per file. Widths not named here fall through: floats other than 8 bytes
// are read as 4, unsigned samples as 1, and other integers as 4, so the layout must hold only
// widths that fit.
template<bool BigEndian>
Converter converterFor(const PcmLayout& layout)
{
    using E = Encoding;
    if (layout.encoding == E::floatingPoint)
        return layout.bytesPerSample == 8 ? convertFrames<8, BigEndian, E::floatingPoint>
                                          : convertFrames<4, BigEndian, E::floatingPoint>;
    if (layout.encoding == E::unsignedInt)
        return convertFrames<1, BigEndian, E::unsignedInt>;
    switch (layout.bytesPerSample)
    {
        case 1:
            return convertFrames<1, BigEndian, E::signedInt>;
        case 2:
            return convertFrames<2, BigEndian, E::signedInt>;
        case 3:
            return convertFrames<3, BigEndian, E::signedInt>;
        default:
            return convertFrames<4, BigEndian, E::signedInt>;
    }
}

// Reads the frames of a PcmLayout, converted by the converter made for its sample format.
class PcmInput final : public AudioInput
{
public:
    // raw is sized from frameBytes, so frameBytes must stay declared before it: members are
    // initialised in order of declaration. Stereo 24-bit has 6 bytes a frame and a buffer of 24576
    // bytes.
    PcmInput(FileHandle fileToRead, const PcmLayout& pcm)
        : AudioInput(pcm.numChannels, pcm.sampleRate, pcm.numFrames), file(std::move(fileToRead)),
          layout(pcm), frameBytes(pcm.bytesPerSample * pcm.numChannels),
          convert(pcm.bigEndian ? converterFor<true>(pcm) : converterFor<false>(pcm)),
          raw((size_t)(kFramesPerChunk * frameBytes))
    {
    }

    bool seekToStart() { return ::fseeko(file.get(), (off_t)layout.dataStart, SEEK_SET) == 0; }

private:
    static constexpr int kFramesPerChunk = 4096;

    int readFrames(juce::AudioBuffer<float>& buffer, int numFrames) override
    {
        // Stops at the end of the audio, so chunks stored after it are not decoded as sound. At
        // the end this gives 0, and the loop is skipped.
        const auto wanted = (int)juce::jmin((juce::int64)numFrames, layout.numFrames - framesRead);
        for (int done = 0; done < wanted;)
        {
            // A request for 10000 frames is read as 4096, 4096 and 1808.
            const auto count = juce::jmin(kFramesPerChunk, wanted - done);
            // With a frame as the item size, fread counts whole frames only; a frame cut off by
            // the end of the file is not in got.
            const auto got = (int)std::fread(raw.data(), (size_t)frameBytes, (size_t)count, file.get());
            if (got < count)
            {
                // framesRead moves on only after a full request, so the position adds what this
                // call has read so far. ferror() tells a failed read from a file that ended early.
                error = std::ferror(file.get())
                            ? "could not be read at " + secondsText(framesRead + done + got) + " (" +
                                  juce::String(std::strerror(errno)) + ")"
                            : "ended at " + secondsText(framesRead + done + got) +
                                  ", before the end of its audio at " + secondsText(layout.numFrames) +
                                  "; was it changed during the render?";
                return -1;
            }
            convert(raw.data(), layout.numChannels, count, buffer, done);
            done += count;
        }
        framesRead += wanted;
        return wanted;
    }

    FileHandle file;
    PcmLayout layout;
    int frameBytes;
    Converter convert;
    std::vector<unsigned char> raw;
    juce::int64 framesRead = 0;
};
} // namespace

OpenedInput openPcmInput(FileHandle file, const PcmLayout& layout)
{
    auto input = std::make_unique<PcmInput>(std::move(file), layout);
    // The header has already been read from this handle, so it must be moved to the first frame
    // before any reading.
    if (!input->seekToStart())
        return {nullptr, "could not be read (" + juce::String(std::strerror(errno)) + ")"};
    return {std::move(input), {}};
}
