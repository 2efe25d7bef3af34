// Inputs that are damaged, lie about their length or store their samples in unusual ways, made by hand
// since no writer makes them: each renders to exactly the audio it holds, or fails with one line that
// says why and leaves OUTPUT as it was. Never silence in place of missing audio, never a crash.
#include "RenderHarness.h"

#include <gtest/gtest.h>

#include <ogg/ogg.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <unistd.h>

namespace
{
using Bytes = juce::MemoryBlock;

// The exit code expected both when an input is refused and when a running render has to be given
// up.
constexpr int kRenderFailed = 1;

// Gives a copy in memory, so the helpers below can damage it without touching the shared fixture
// on disk.
Bytes load(const juce::File& file)
{
    Bytes bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

// There is no bounds check, and the pointer is valid only until the block is resized.
unsigned char* at(Bytes& bytes, size_t offset)
{
    return static_cast<unsigned char*>(bytes.getData()) + offset;
}

// Overwrites bytes in place, lowest first, without growing the block: the value 20 with size 4
// becomes 14 00 00 00 in hex. The range must already lie inside the block.
void putLittle(Bytes& bytes, size_t offset, juce::uint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        *at(bytes, offset + (size_t)i) = (unsigned char)(value >> (8 * i));
}

// Offset of the first chunk header with this ID after the 12-byte file header.
size_t findChunk(const Bytes& bytes, const char* id)
{
    // This is a plain byte search that does not step from chunk to chunk, so the first match wins
    // wherever it lies. A missing ID gives the block's size, which is past the last byte, so
    // callers must know that the chunk exists.
    const auto* begin = static_cast<const char*>(bytes.getData());
    const auto* end = begin + bytes.getSize();
    return (size_t)(std::search(begin + 12, end, id, id + 4) - begin);
}

// Test audio as 16-bit integers, channel after channel, and the floats a faithful reader gives for them.
struct IntegerSignal
{
    // samples holds channels * frames values, with channel c of frame n at n * channels + c.
    // bytes() and decoded() both derive from it, so the stored file and the expected audio cannot
    // drift apart.
    int channels;
    int frames;
    std::vector<juce::int16> samples; // interleaved

    IntegerSignal(int numChannels, int numFrames, int keepBits = 16)
        : channels(numChannels), frames(numFrames)
    {
        // makeTestSignal takes seconds and multiplies them by the rate again: 2000 frames become
        // 0.25 s and come back as 2000.
        const auto signal = makeTestSignal(numChannels, 8000.0, numFrames / 8000.0);
        for (int n = 0; n < numFrames; ++n)
            for (int c = 0; c < numChannels; ++c)
            {
                // The signal peaks below 0.7, so the scaled values stay below 21000 and fit 16
                // bits.
                const auto value = (int)std::lround(signal.getSample(c, n) * 30000.0f);
                // Clears the low bits that a shallower sample lacks. With keepBits 12 the mask
                // clears 4 bits, so 1000 becomes 992 and -1000 becomes -1008; with 16 it clears
                // nothing.
                samples.push_back((juce::int16)(value & ~((1 << (16 - keepBits)) - 1)));
            }
    }

    // Raw sample data without a header, two bytes a sample: 2000 stereo frames give 8000 bytes.
    // writeShort stores the low byte first.
    Bytes bytes(bool bigEndian) const
    {
        juce::MemoryOutputStream out;
        for (const auto sample : samples)
            bigEndian ? out.writeShortBigEndian(sample) : out.writeShort(sample);
        return out.getMemoryBlock();
    }

    juce::AudioBuffer<float> decoded() const
    {
        juce::AudioBuffer<float> audio(channels, frames);
        // Dividing by 32768, a power of two, is exact for a 16-bit value in a float, which is what
        // lets the test compare bit for bit.
        for (int n = 0; n < frames; ++n)
            for (int c = 0; c < channels; ++c)
                audio.setSample(c, n, (float)samples[(size_t)(n * channels + c)] / 32768.0f);
        return audio;
    }
};

// Builds a 44-byte header followed by the data. The fields are stored as given, without checking
// that they agree, so a case can describe samples the tool must refuse. No pad byte is added, so
// the data needs an even length, as the callers here provide.
Bytes wavFile(int formatTag, int channels, juce::uint32 rate, int bits, int blockAlign, const Bytes& data)
{
    juce::MemoryOutputStream out;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the fmt chunk and
    // 8 for the data chunk's header make 36.
    out.writeInt((int)(36 + data.getSize()));
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    out.writeInt(16);
    out.writeShort((short)formatTag);
    out.writeShort((short)channels);
    out.writeInt((int)rate);
    // Bytes per second: 8000 Hz with 16-byte frames gives 128000.
    out.writeInt((int)(rate * (juce::uint32)blockAlign));
    out.writeShort((short)blockAlign);
    out.writeShort((short)bits);
    out.write("data", 4);
    out.writeInt((int)data.getSize());
    out << data;
    return out.getMemoryBlock();
}

Bytes sixteenBitWav(const IntegerSignal& signal, juce::uint32 rate, int bitsField = 16)
{
    // bitsField changes the header alone. With 12, a sample still takes two bytes and its value
    // sits in the upper 12 bits, so the signal must have its low 4 bits clear for the header to be
    // true.
    return wavFile(1, signal.channels, rate, bitsField, 2 * signal.channels, signal.bytes(false));
}

// An AIFF file (or AIFF-C with a compression type) at an integer rate.
Bytes aiffFile(int channels, juce::uint32 frames, int bits, juce::uint32 rate, const char* compression,
               const Bytes& data)
{
    // frames and bits are stored as claims and not compared with the data, which lets a case
    // announce 0 or -1 bits.
    juce::MemoryOutputStream common;
    common.writeShortBigEndian((short)channels);
    common.writeIntBigEndian((int)frames);
    common.writeShortBigEndian((short)bits);
    // The rate as an 80-bit extended number: exponent, then the mantissa with its leading bit explicit.
    auto exponent = 16383 + 31;
    auto mantissa = (juce::uint64)rate << 32;
    // Shifts until the leading bit is at the top, lowering the exponent to match. For 8000, whose
    // highest bit is bit 12, that takes 19 steps, and 16414 ends as 16395 = 16383 + 12. The rate
    // must not be 0, or the loop would not end.
    while ((mantissa & (1ull << 63)) == 0)
    {
        mantissa <<= 1;
        --exponent;
    }
    common.writeShortBigEndian((short)exponent);
    common.writeInt64BigEndian((juce::int64)mantissa);
    if (compression != nullptr)
    {
        common.write(compression, 4);
        common.writeShort(0); // an empty name, padded
    }

    juce::MemoryOutputStream out;
    out.write("FORM", 4);
    // Counts the form type (4), the COMM header (8) and body, and the SSND header with its two
    // fields (16), then the data. For 8000 bytes of plain AIFF samples, with a COMM body of 18,
    // that is 8046.
    out.writeIntBigEndian((int)(4 + 8 + common.getDataSize() + 16 + data.getSize()));
    out.write(compression != nullptr ? "AIFC" : "AIFF", 4);
    out.write("COMM", 4);
    out.writeIntBigEndian((int)common.getDataSize());
    out << common.getMemoryBlock();
    out.write("SSND", 4);
    out.writeIntBigEndian((int)(8 + data.getSize()));
    // Offset and block size, both 0: the samples start right after these fields. They are why the
    // SSND size is 8 more than the data.
    out.writeIntBigEndian(0);
    out.writeIntBigEndian(0);
    out << data;
    return out.getMemoryBlock();
}

Bytes withWavSizes(const juce::File& file, std::optional<juce::uint32> riffSize,
                   std::optional<juce::uint32> dataSize)
{
    // A size left as nullopt keeps the value the writer stored. A chunk's size follows its 4-byte
    // ID, hence the offsets 4 and findChunk + 4. A RIFF size of 20 ends at byte 28, ahead of the
    // samples.
    auto bytes = load(file);
    if (riffSize)
        putLittle(bytes, 4, *riffSize, 4);
    if (dataSize)
        putLittle(bytes, findChunk(bytes, "data") + 4, *dataSize, 4);
    return bytes;
}

// STREAMINFO is the first metadata block, right after "fLaC" and its 4-byte block header; the sample
// count is its last 36 bits before the MD5 sum.
Bytes withFlacTotalSamples(juce::uint64 total)
{
    auto bytes = load(inputFixtures().stereoFlac);
    auto* info = at(bytes, 8);
    // The upper half of this byte belongs to the bit depth and must survive; the lower half takes
    // bits 32 to 35 of the count. The other 32 bits follow, highest byte first: 345600000, an hour
    // at 96 kHz, is stored as 0 and then 14 99 70 00 in hex. A count of 0 means the length is
    // unknown.
    info[13] = (unsigned char)((info[13] & 0xf0) | ((total >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        info[14 + i] = (unsigned char)(total >> (24 - 8 * i));
    return bytes;
}

Bytes flacStreamInfoOnly()
{
    auto bytes = load(inputFixtures().stereoFlac);
    // Keeps "fLaC", the block header and the 34-byte STREAMINFO body, 42 bytes in all. The sample
    // count still claims half a second, but no frame follows. Without the flag set next, a reader
    // would look for another metadata block.
    bytes.setSize(8 + 34);
    *at(bytes, 4) |= 0x80; // the last metadata block
    return bytes;
}

// The last page's granule position is the stream's length as a reader sees it (in a stream of more than
// one audio page); the page checksum must follow the change or the page is ignored.
Bytes withLastOggGranule(const juce::File& oggFile, juce::int64 granule)
{
    auto bytes = load(oggFile);
    const auto* begin = static_cast<const char*>(bytes.getData());
    const std::string capture = "OggS";
    // Searching from the back finds the last page. The stream must be the last thing in the file,
    // since the page's body is taken to run to the end of the block.
    const auto last =
        (size_t)(std::find_end(begin, begin + bytes.getSize(), capture.begin(), capture.end()) - begin);
    auto* page = at(bytes, last);
    // The granule position takes 8 bytes from offset 6 of the page header, and the checksum 4
    // bytes from offset 22. The checksum is defined over the page with its own field set to 0.
    putLittle(bytes, last + 6, (juce::uint64)granule, 8);
    putLittle(bytes, last + 22, 0, 4);
    // The page header is 27 fixed bytes plus a table of page[26] segment sizes, so 10 segments
    // make it 37 bytes long. The view points into bytes, and the new checksum is therefore written
    // straight into the result.
    ogg_page view{page, 27 + page[26], page + 27 + page[26], (long)(bytes.getSize() - last - 27 - page[26])};
    ogg_page_checksum_set(&view);
    return bytes;
}

Bytes concatenated(const Bytes& a, const Bytes& b)
{
    // Ogg files placed end to end form a valid chained stream, so no page has to be changed.
    auto joined = a;
    joined.append(b.getData(), b.getSize());
    return joined;
}

Bytes oggFile(int channels, double rate, double seconds, const juce::File& scratchFile)
{
    juce::OggVorbisAudioFormat ogg;
    // The file stays in the caller's folder after its bytes are returned. The chained case relies
    // on this, because its expected audio is decoded from the same files later.
    writeAudioFile(scratchFile, ogg, makeTestSignal(channels, rate, seconds), rate, 32);
    return load(scratchFile);
}

juce::AudioBuffer<float> joined(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Both buffers need the same number of channels; the second starts at the frame where the
    // first ends.
    juce::AudioBuffer<float> both(a.getNumChannels(), a.getNumSamples() + b.getNumSamples());
    for (int c = 0; c < a.getNumChannels(); ++c)
    {
        both.copyFrom(c, 0, a, c, 0, a.getNumSamples());
        both.copyFrom(c, a.getNumSamples(), b, c, 0, b.getNumSamples());
    }
    return both;
}

struct InputCase
{
    // Shown with a failed check, to tell which row of the table it came from.
    const char* name;
    std::function<Bytes(const ScratchFolder&)> make;
    // Success: what the input holds, as a bypassed render gives it back. Failure: part of the error line.
    std::function<juce::AudioBuffer<float>(const ScratchFolder&)> expected;
    // Null marks a case that must succeed, and expected must then be set. Otherwise expected is
    // empty and must not be called.
    const char* error;
};

juce::AudioBuffer<float> fixtureAudio(const juce::File& file)
{
    return readAudioFile(file).samples;
}

const IntegerSignal& stereoSignal()
{
    // Built once, so the function that makes the input and the one that gives the expected audio
    // work from the same samples.
    static const IntegerSignal signal(2, 2000);
    return signal;
}

const IntegerSignal& twelveBitSignal()
{
    // The low 4 bits of these samples are 0, so a decoder that reads 12 bits and one that reads
    // the full 16 get the same values.
    static const IntegerSignal signal(2, 2000, 12);
    return signal;
}

std::vector<InputCase> inputCases()
{
    // These ignore the folder they are given and take it to match the signature of
    // InputCase::expected.
    const auto monoWav = [](const ScratchFolder&) { return fixtureAudio(inputFixtures().monoWav); };
    const auto stereoOgg = [](const ScratchFolder&) { return fixtureAudio(inputFixtures().stereoOgg); };
    const auto stereo = [](const ScratchFolder&) { return stereoSignal().decoded(); };
    // A null pointer converts to an empty std::function.
    const auto none = nullptr;

    return {
        // Ogg Vorbis: chained streams, a cut, a length that lies.
        {"chained Ogg, then a mono stream",
         [](const ScratchFolder& s)
         {
             // The streams differ in channel count but not in rate. The expected text covers the
             // start of the message; the next case covers its end.
             return concatenated(oggFile(2, 48000.0, 0.5, s.file("a.ogg")),
                                 oggFile(1, 48000.0, 0.3, s.file("b.ogg")));
         },
         none, "chains Ogg streams of different layouts (2 channels at 48000 Hz, then 1 channel at 48000 Hz"},
        {"chained Ogg, then another rate",
         [](const ScratchFolder& s)
         {
             return concatenated(oggFile(2, 48000.0, 0.5, s.file("a.ogg")),
                                 oggFile(2, 44100.0, 0.3, s.file("b.ogg")));
         },
         none, "then 2 channels at 44100 Hz from stream 2 on); split it into one file per stream"},
        {"chained Ogg of one layout",
         [](const ScratchFolder& s)
         {
             // Same rate and channel count in both streams, so they must render as one piece. The
             // expected audio reads a.ogg and b.ogg, which this call leaves in the folder, so it
             // has to run first.
             return concatenated(oggFile(2, 48000.0, 0.5, s.file("a.ogg")),
                                 oggFile(2, 48000.0, 0.3, s.file("b.ogg")));
         },
         [](const ScratchFolder& s)
         { return joined(fixtureAudio(s.file("a.ogg")), fixtureAudio(s.file("b.ogg"))); },
         nullptr},
        {"truncated Ogg",
         [](const ScratchFolder&)
         {
             // The first half keeps the stream's headers but loses its last page, which marks the
             // end of the stream.
             auto bytes = load(inputFixtures().stereoOgg);
             bytes.setSize(bytes.getSize() / 2);
             return bytes;
         },
         none, "is truncated or damaged: its Ogg stream stops before its last page"},
        {"Ogg whose last page claims an hour",
         [](const ScratchFolder& s)
         {
             // Three seconds, against half a second in the fixture, give the stream the several
             // audio pages that the granule change needs. Vorbis counts granules in frames, so
             // 48000 * 3600 claims 3600.00 s. The bytes returned here are not used; the file is
             // loaded again below.
             oggFile(2, 48000.0, 3.0, s.file("long.ogg"));
             return withLastOggGranule(s.file("long.ogg"), 48000 * 3600);
         },
         none, "is truncated or damaged: it gives its length as 3600.00 s, but its audio ends at 3.0"},
        {"Ogg with bytes after its last page",
         [](const ScratchFolder&)
         {
             // 18 is the length of the text without its terminator. The stream itself is complete,
             // so the audio must come out unchanged.
             auto bytes = load(inputFixtures().stereoOgg);
             bytes.append("TAG trailing bytes", 18);
             return bytes;
         },
         stereoOgg, nullptr},

        // WAV sizes that writers leave unfilled or get wrong: the audio is all there.
        {"WAV with a data size of 0",
         [](const ScratchFolder&) { return withWavSizes(inputFixtures().monoWav, std::nullopt, 0u); },
         monoWav, nullptr},
        {"WAV with a data size of 0xffffffff",
         [](const ScratchFolder&)
         { return withWavSizes(inputFixtures().monoWav, std::nullopt, 0xffffffffu); },
         monoWav, nullptr},
        {"WAV with a RIFF size of 0",
         [](const ScratchFolder&) { return withWavSizes(inputFixtures().monoWav, 0u, std::nullopt); },
         monoWav, nullptr},
        {"WAV with a RIFF size that ends before the data",
         [](const ScratchFolder&) { return withWavSizes(inputFixtures().monoWav, 20u, std::nullopt); },
         monoWav, nullptr},
        {"WAV with both sizes 0",
         [](const ScratchFolder&) { return withWavSizes(inputFixtures().monoWav, 0u, 0u); }, monoWav,
         nullptr},
        {"WAV with a RIFF size past the end",
         [](const ScratchFolder&)
         { return withWavSizes(inputFixtures().monoWav, 0x7fffffffu, std::nullopt); },
         monoWav, nullptr},

        // FLAC: the length in STREAMINFO is a claim; the frames are the audio.
        {"FLAC with only its STREAMINFO", [](const ScratchFolder&) { return flacStreamInfoOnly(); }, none,
         "is truncated or damaged: it gives its length as 0.50 s, but its audio ends at 0.00 s"},
        {"FLAC cut in half",
         [](const ScratchFolder&)
         {
             // STREAMINFO still claims 0.5 s. Where the cut falls depends on how far the frames
             // were compressed, so the expected text names no end time.
             auto bytes = load(inputFixtures().stereoFlac);
             bytes.setSize(bytes.getSize() / 2);
             return bytes;
         },
         none, "damaged"},
        {"FLAC claiming an hour", [](const ScratchFolder&) { return withFlacTotalSamples(96000ull * 3600); },
         none, "is truncated or damaged: it gives its length as 3600.00 s, but its audio ends at 0.50 s"},
        {"FLAC claiming 2^36 samples",
         [](const ScratchFolder&) { return withFlacTotalSamples((1ull << 36) - 1); }, none,
         "but its audio ends at 0.50 s"},
        {"FLAC of unknown length", [](const ScratchFolder&) { return withFlacTotalSamples(0); },
         [](const ScratchFolder&) { return fixtureAudio(inputFixtures().stereoFlac); }, nullptr},

        // Bit depths: decoded where the samples fill whole bytes, refused with a reason where not.
        {"12-bit WAV", [](const ScratchFolder&) { return sixteenBitWav(twelveBitSignal(), 8000, 12); },
         [](const ScratchFolder&) { return twelveBitSignal().decoded(); }, nullptr},
        {"12-bit AIFF",
         [](const ScratchFolder&)
         { return aiffFile(2, 2000, 12, 8000, nullptr, twelveBitSignal().bytes(true)); },
         [](const ScratchFolder&) { return twelveBitSignal().decoded(); }, nullptr},
        {"16-bit AIFF-C in little-endian order",
         [](const ScratchFolder&)
         { return aiffFile(2, 2000, 16, 8000, "sowt", stereoSignal().bytes(false)); },
         stereo, nullptr},
        {"64-bit floating-point AIFF-C",
         [](const ScratchFolder&)
         {
             // A 16-bit value divided by 32768 is exact in a double and again in a float, so the
             // decoded audio must match the integer signal bit for bit.
             juce::MemoryOutputStream data;
             for (const auto sample : stereoSignal().samples)
                 data.writeDoubleBigEndian(sample / 32768.0);
             return aiffFile(2, 2000, 64, 8000, "fl64", data.getMemoryBlock());
         },
         stereo, nullptr},
        {"64-bit floating-point WAV",
         [](const ScratchFolder&)
         {
             juce::MemoryOutputStream data;
             for (const auto sample : stereoSignal().samples)
                 data.writeDouble(sample / 32768.0);
             // The block align of 16 is two channels of 8 bytes. Format tag 3 marks floating-point
             // samples, where tag 1 marks integers.
             return wavFile(3, 2, 8000, 64, 16, data.getMemoryBlock());
         },
         stereo, nullptr},
        {"64-bit integer AIFF",
         [](const ScratchFolder&) { return aiffFile(1, 1000, 64, 8000, nullptr, Bytes(8000, true)); }, none,
         "has 64-bit integer samples, which this tool cannot decode"},
        {"AIFF with samples of 0 bits",
         [](const ScratchFolder&) { return aiffFile(1, 1000, 0, 8000, nullptr, Bytes(2000, true)); }, none,
         "has 0-bit integer samples, which this tool cannot decode"},
        {"AIFF with samples of -1 bits",
         [](const ScratchFolder&) { return aiffFile(1, 1000, -1, 8000, nullptr, Bytes(2000, true)); }, none,
         "has -1-bit integer samples"},
        {"16-bit floating-point WAV",
         [](const ScratchFolder&) { return wavFile(3, 1, 8000, 16, 2, Bytes(2000, true)); }, none,
         "has 16-bit floating-point samples, which this tool cannot decode"},
        {"A-law WAV", [](const ScratchFolder&) { return wavFile(6, 1, 8000, 8, 1, Bytes(2000, true)); }, none,
         "uses WAV format 0x0006, which this tool cannot decode"},

        // Sample rates: the chain needs 1 kHz or more.
        {"9 Hz", [](const ScratchFolder&) { return sixteenBitWav(stereoSignal(), 9); }, none,
         "has a sample rate of 9 Hz; only files at 1000 Hz or more can be rendered"},
        {"999 Hz", [](const ScratchFolder&) { return sixteenBitWav(stereoSignal(), 999); }, none,
         "has a sample rate of 999 Hz"},
        {"1000 Hz", [](const ScratchFolder&) { return sixteenBitWav(stereoSignal(), 1000); }, stereo,
         nullptr},
    };
}
} // namespace

TEST(RenderInputs, GiveTheAudioTheyHoldOrFailWithTheReason)
{
    // A failed EXPECT lets the remaining checks and cases go on; a failed ASSERT ends the whole
    // test.
    for (const auto& testCase : inputCases())
    {
        SCOPED_TRACE(testCase.name);
        // The helpers put their own files in sources, so scratch holds just the input and the
        // output and can be counted at the end.
        const ScratchFolder scratch;
        const ScratchFolder sources;
        // The name has no extension, so the tool gets no hint of the format from it.
        const auto input = scratch.file("input");
        const auto bytes = testCase.make(sources);
        ASSERT_TRUE(input.replaceWithData(bytes.getData(), bytes.getSize()));
        const auto output = scratch.file("out.wav");
        // Older content shows whether a failed render touched OUTPUT; a successful one must
        // replace it.
        output.replaceWithText("an older render");

        // With the chain bypassed, the output should be the input's own audio, which makes an
        // exact comparison possible.
        const auto run =
            runTool({input.getFullPathName(), output.getFullPathName(), "--quiet", "--set", "bypass=1"});

        if (testCase.error != nullptr)
        {
            EXPECT_EQ(run.exitCode, kRenderFailed);
            EXPECT_TRUE(run.err.startsWith("zororeva-vevu-render: INPUT '" + input.getFullPathName() + "' "))
                << run.err;
            EXPECT_TRUE(run.err.contains(testCase.error)) << run.err;
            // The first newline must be the last character, which means exactly one line. Empty
            // text would also satisfy this (-1 on both sides), but the prefix check above fails on
            // it.
            EXPECT_EQ(run.err.indexOfChar('\n'), run.err.length() - 1) << run.err;
            EXPECT_EQ(output.loadFileAsString(), "an older render");
        }
        else
        {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            // Called only for cases that succeed, and after make has filled sources.
            const auto expected = testCase.expected(sources);
            // An unreadable file gives an empty buffer, so without this check two failed reads
            // could pass as equal.
            EXPECT_GT(expected.getNumSamples(), 0);
            EXPECT_TRUE(zoro::test::bitIdentical(readAudioFile(output).samples, expected))
                << readAudioFile(output).samples.getNumSamples() << " frames, expected "
                << expected.getNumSamples();
        }
        // Input and output, whether the render worked or not: an unfinished file must not survive
        // either way.
        EXPECT_EQ(scratch.get().getNumberOfChildFiles(juce::File::findFiles, "*"), 2)
            << "a file was left behind";
    }
}

// A file cut short while it is read (a download replaced, a disk going away) ends the render with an
// error; the rest never comes out as silence.
TEST(RenderInputs, AnInputThatShrinksDuringTheRenderFails)
{
    LongRender render;
    ASSERT_TRUE(render.start()) << "the render never started writing";
    // The input holds 300 s at 8000 Hz in 2-byte samples, about 4.8 MB. Cutting it to 100000 bytes
    // leaves roughly 6 s, while the tool has already read a header promising the full length.
    ASSERT_EQ(::truncate(render.input.getFullPathName().toRawUTF8(), 100000), 0);

    // Waiting comes first: the error text, the output and the file count are settled only once the
    // tool has ended.
    EXPECT_EQ(waitForExit(render.process), kRenderFailed);
    const auto error = render.errors();
    EXPECT_TRUE(
        error.startsWith("zororeva-vevu-render: INPUT '" + render.input.getFullPathName() + "' ended at "))
        << error;
    EXPECT_TRUE(error.contains("before the end of its audio at 300.00 s; was it changed during the render?"))
        << error;
    // The old render must still be there, since the new one did not finish.
    EXPECT_EQ(render.output.loadFileAsString(), LongRender::kOldOutput);
    // Back from three files to two: the tool must have removed its unfinished file.
    EXPECT_EQ(render.countFiles(), 2);
}
