// WAV and AIFF headers: plain frames after a header of chunks. The headers are read here rather than by
// the framework's readers, which take a RIFF size or data size of 0 for no audio and fill a short file up
// with silence; here a size that cannot be right is looked past, as other tools do, and the audio ends
// where the file does.
#include "InputFormats.h"
#include "PcmInput.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace
{
bool readAt(std::FILE* file, juce::int64 offset, void* destination, size_t size)
{
    return ::fseeko(file, (off_t)offset, SEEK_SET) == 0 && std::fread(destination, 1, size, file) == size;
}

juce::uint32 unsignedAt(const unsigned char* bytes, int size, bool bigEndian)
{
    juce::uint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | bytes[bigEndian ? i : size - 1 - i];
    return value;
}

juce::uint16 little16(const unsigned char* bytes)
{
    return (juce::uint16)unsignedAt(bytes, 2, false);
}
juce::uint32 little32(const unsigned char* bytes)
{
    return unsignedAt(bytes, 4, false);
}
juce::uint32 big32(const unsigned char* bytes)
{
    return unsignedAt(bytes, 4, true);
}
juce::uint64 little64(const unsigned char* bytes)
{
    return ((juce::uint64)little32(bytes + 4) << 32) | little32(bytes);
}

bool isId(const unsigned char* bytes, const char* id)
{
    return std::memcmp(bytes, id, 4) == 0;
}

// Walks the chunks that follow the 12-byte file header, calling visit(header, bodyStart, size) for each
// until it returns false or the file ends. Sizes are taken as given, so a chunk that runs past the end of
// the file is the last one; the walk is bounded, so a file of tiny chunks cannot keep it going.
template<typename Visit>
void forEachChunk(std::FILE* file, juce::int64 fileSize, bool bigEndian, Visit&& visit)
{
    constexpr int maximumChunks = 100000;
    juce::int64 position = 12;
    for (int i = 0; i < maximumChunks && position + 8 <= fileSize; ++i)
    {
        unsigned char header[8];
        if (!readAt(file, position, header, sizeof(header)))
            return;
        const auto size = unsignedAt(header + 4, 4, bigEndian);
        if (!visit(header, position + 8, size))
            return;
        position += 8 + (juce::int64)size + (size & 1);
    }
}

juce::String seconds(juce::int64 frames, double sampleRate)
{
    return juce::String(sampleRate > 0.0 ? (double)frames / sampleRate : 0.0, 1) + " s";
}

juce::String truncatedMessage(juce::int64 promisedFrames, juce::int64 heldFrames, double sampleRate)
{
    return "is truncated or damaged: its header promises " + seconds(promisedFrames, sampleRate) +
           " of audio, the file holds at most " + seconds(heldFrames, sampleRate);
}

juce::String bitDepthMessage(int bits, const char* kind)
{
    return "has " + juce::String(bits) + "-bit " + kind + " samples, which this tool cannot decode";
}

constexpr juce::int64 kUnknownSize = -1;

// The frames of the data, whose size the header may leave open (kUnknownSize): then they run to dataEnd.
// Fills layout.numFrames, or returns the error.
juce::String countFrames(PcmLayout& layout, juce::int64 dataSize, juce::int64 dataEnd)
{
    const auto frameBytes = (juce::int64)layout.bytesPerSample * layout.numChannels;
    const auto available = juce::jmax((juce::int64)0, dataEnd - layout.dataStart) / frameBytes;
    layout.numFrames = dataSize != kUnknownSize ? dataSize / frameBytes : available;
    if (layout.numFrames > available)
        return truncatedMessage(layout.numFrames, available, layout.sampleRate);
    return {};
}

OpenedInput fail(const juce::String& error)
{
    return {nullptr, error};
}

// The "fmt " chunk of a WAV file, as far as it matters here.
struct WavFormat
{
    int tag = 0; // 1 integer, 3 floating point; WAVE_FORMAT_EXTENSIBLE gives one of them in its sub-format
    int numChannels = 0;
    juce::uint32 sampleRate = 0;
    int blockAlign = 0;
    int bits = 0;
};

std::optional<WavFormat> parseWavFormat(const unsigned char* body, juce::uint32 size)
{
    if (size < 16)
        return std::nullopt;

    WavFormat format;
    format.tag = little16(body);
    format.numChannels = little16(body + 2);
    format.sampleRate = little32(body + 4);
    format.blockAlign = little16(body + 12);
    format.bits = little16(body + 14);

    constexpr int extensible = 0xfffe;
    if (format.tag == extensible)
    {
        // The sub-format GUIDs the framework's reader takes: KSDATAFORMAT_SUBTYPE_PCM and _IEEE_FLOAT,
        // and the ambisonic PCM one.
        static constexpr unsigned char standardTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                           0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
        static constexpr unsigned char ambisonicTail[12] = {0x21, 0x07, 0xd3, 0x11, 0x86, 0x44,
                                                            0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00};
        const auto* guid = body + 24;
        const auto subTag = (int)little32(guid);
        if (size < 40)
            format.tag = -1;
        else if (std::memcmp(guid + 4, standardTail, 12) == 0 && (subTag == 1 || subTag == 3))
            format.tag = subTag;
        else if (std::memcmp(guid + 4, ambisonicTail, 12) == 0 && subTag == 1)
            format.tag = 1;
        else
            format.tag = -1;
    }
    return format;
}

// Container and encoding for a WAV format, or the error.
juce::String wavSampleLayout(const WavFormat& format, PcmLayout& layout)
{
    if (format.tag != 1 && format.tag != 3)
        return format.tag < 0
                   ? juce::String("uses a WAV sub-format this tool cannot decode; only PCM and "
                                  "floating-point WAV files can be rendered")
                   : "uses WAV format 0x" + juce::String::toHexString(format.tag).paddedLeft('0', 4) +
                         ", which this tool cannot decode; only PCM and floating-point WAV "
                         "files can be rendered";
    if (format.numChannels < 1)
        return "has no audio channels";

    const auto isFloat = format.tag == 3;
    if (isFloat ? (format.bits != 32 && format.bits != 64) : (format.bits < 1 || format.bits > 32))
        return bitDepthMessage(format.bits, isFloat ? "floating-point" : "integer");

    // Samples fill whole bytes; a block alignment that gives each a wider container (24 bits in 32) is
    // taken as such, with the samples left-justified in it.
    auto container = (format.bits + 7) / 8;
    if (format.blockAlign != 0 && format.blockAlign != container * format.numChannels)
    {
        const auto wider = format.blockAlign / format.numChannels;
        if (isFloat || format.blockAlign % format.numChannels != 0 || wider < container || wider > 4)
            return "is damaged: its header gives " + juce::String(format.bits) +
                   "-bit samples in frames of " + juce::String(format.blockAlign) + " bytes";
        container = wider;
    }

    layout.numChannels = format.numChannels;
    layout.sampleRate = (double)format.sampleRate;
    layout.bytesPerSample = container;
    layout.encoding = isFloat          ? Encoding::floatingPoint
                      : container == 1 ? Encoding::unsignedInt
                                       : Encoding::signedInt;
    layout.bigEndian = false;
    return {};
}

bool isOggVorbisInWav(int tag)
{
    return tag == 0x674f || tag == 0x6750 || tag == 0x6751 || tag == 0x676f || tag == 0x6770 || tag == 0x6771;
}

// An 80-bit IEEE extended number, as AIFF gives its sample rate; NaN for infinities and NaNs.
double extendedToDouble(const unsigned char* bytes)
{
    const auto sign = (bytes[0] & 0x80) != 0;
    const auto exponent = (int)(((bytes[0] & 0x7f) << 8) | bytes[1]);
    const auto mantissa = ((juce::uint64)big32(bytes + 2) << 32) | big32(bytes + 6);
    if (exponent == 0x7fff)
        return std::nan("");
    const auto magnitude = std::ldexp((double)mantissa, exponent - 16383 - 63);
    return sign ? -magnitude : magnitude;
}

// Container and encoding for an AIFF or AIFF-C sample type, or the error.
juce::String aiffSampleLayout(const unsigned char* compression, int bits, PcmLayout& layout)
{
    struct Type
    {
        const char* id;
        Encoding encoding;
        bool bigEndian;
        int fixedBytes; // 0: from the bit depth
    };
    static constexpr Type types[] = {
        {"NONE", Encoding::signedInt, true, 0},     {"twos", Encoding::signedInt, true, 0},
        {"sowt", Encoding::signedInt, false, 0},    {"in24", Encoding::signedInt, true, 3},
        {"in32", Encoding::signedInt, true, 4},     {"42ni", Encoding::signedInt, false, 3},
        {"23ni", Encoding::signedInt, false, 4},    {"raw ", Encoding::unsignedInt, true, 1},
        {"fl32", Encoding::floatingPoint, true, 4}, {"FL32", Encoding::floatingPoint, true, 4},
        {"fl64", Encoding::floatingPoint, true, 8}, {"FL64", Encoding::floatingPoint, true, 8},
    };

    const Type* type = nullptr;
    for (const auto& candidate : types)
        if (isId(compression, candidate.id))
            type = &candidate;
    if (type == nullptr)
        return "uses AIFF-C compression '" + juce::String::fromUTF8((const char*)compression, 4) +
               "', which this tool cannot decode";

    if (type->fixedBytes == 0 && (bits < 1 || bits > 32))
        return bitDepthMessage(bits, "integer");

    layout.encoding = type->encoding;
    layout.bigEndian = type->bigEndian;
    layout.bytesPerSample = type->fixedBytes != 0 ? type->fixedBytes : (bits + 7) / 8;
    return {};
}
} // namespace

OpenedInput openWavInput(FileHandle file, juce::int64 fileSize)
{
    unsigned char header[12];
    if (!readAt(file.get(), 0, header, sizeof(header)))
        return fail("is damaged: its WAV header is cut short");
    const auto isRf64 = isId(header, "RF64");

    std::optional<WavFormat> format;
    std::optional<juce::uint64> ds64DataSize;
    std::optional<juce::int64> dataStart;
    auto dataSize = kUnknownSize;

    forEachChunk(file.get(), fileSize, false,
                 [&](const unsigned char* chunk, juce::int64 body, juce::uint32 size)
                 {
                     if (isId(chunk, "ds64") && isRf64 && size >= 28)
                     {
                         unsigned char sizes[16];
                         if (readAt(file.get(), body, sizes, sizeof(sizes)))
                             ds64DataSize = little64(sizes + 8);
                     }
                     else if (isId(chunk, "fmt ") && !format)
                     {
                         unsigned char bytes[40] = {};
                         if (readAt(file.get(), body, bytes, juce::jmin((size_t)size, sizeof(bytes))))
                             format = parseWavFormat(bytes, size);
                     }
                     else if (isId(chunk, "data") && !dataStart)
                     {
                         // 0 and 0xffffffff are what writers leave when they cannot go back to fill the
                         // size in; RF64 keeps the real one in its ds64 chunk.
                         dataStart = body;
                         if (isRf64 && size == 0xffffffffu && ds64DataSize && *ds64DataSize != 0 &&
                             *ds64DataSize < (juce::uint64)1 << 62)
                             dataSize = (juce::int64)*ds64DataSize;
                         else if (size != 0 && size != 0xffffffffu)
                             dataSize = (juce::int64)size;
                         return !format && dataSize != kUnknownSize; // the format may follow the data
                     }
                     return true;
                 });

    if (!format)
        return fail("is damaged: its WAV header has no valid format chunk before the audio");
    if (isOggVorbisInWav(format->tag))
        return openOggVorbisInput(std::move(file), fileSize);
    if (!dataStart)
        return fail("is damaged: it has no audio data chunk");

    PcmLayout layout;
    if (const auto error = wavSampleLayout(*format, layout); error.isNotEmpty())
        return fail(error);
    layout.dataStart = *dataStart;
    if (const auto error = countFrames(layout, dataSize, fileSize); error.isNotEmpty())
        return fail(error);
    return openPcmInput(std::move(file), layout);
}

OpenedInput openAiffInput(FileHandle file, juce::int64 fileSize)
{
    unsigned char header[12];
    if (!readAt(file.get(), 0, header, sizeof(header)))
        return fail("is damaged: its AIFF header is cut short");
    const auto isAifc = isId(header + 8, "AIFC");

    PcmLayout layout;
    std::optional<juce::String> commonError;
    bool hasCommon = false;
    juce::uint32 declaredFrames = 0;
    std::optional<juce::int64> soundStart;
    juce::int64 soundEnd = fileSize;

    forEachChunk(file.get(), fileSize, true,
                 [&](const unsigned char* chunk, juce::int64 body, juce::uint32 size)
                 {
                     if (isId(chunk, "COMM") && !hasCommon && size >= 18)
                     {
                         unsigned char bytes[22] = {};
                         if (!readAt(file.get(), body, bytes, isAifc && size >= 22 ? 22 : 18))
                             return false;
                         hasCommon = true;
                         layout.numChannels = (juce::int16)unsignedAt(bytes, 2, true);
                         declaredFrames = big32(bytes + 2);
                         const auto bits = (int)(juce::int16)unsignedAt(bytes + 6, 2, true);
                         layout.sampleRate = extendedToDouble(bytes + 8);
                         const auto* compression =
                             isAifc && size >= 22 ? bytes + 18 : (const unsigned char*)"NONE";
                         commonError = aiffSampleLayout(compression, bits, layout);
                     }
                     else if (isId(chunk, "SSND") && !soundStart && size >= 8)
                     {
                         unsigned char bytes[4];
                         if (!readAt(file.get(), body, bytes, sizeof(bytes)))
                             return false;
                         soundStart = body + 8 + big32(bytes);
                         if (body + size <= fileSize)
                             soundEnd = body + size;
                         return !hasCommon;
                     }
                     return true;
                 });

    if (!hasCommon)
        return fail("is damaged: its AIFF header has no valid COMM chunk");
    if (commonError->isNotEmpty())
        return fail(*commonError);
    if (layout.numChannels < 1)
        return fail("has no audio channels");
    if (!soundStart)
    {
        if (declaredFrames != 0)
            return fail("is damaged: it has no audio data chunk");
        soundStart = fileSize;
    }

    layout.dataStart = *soundStart;
    const auto frameBytes = (juce::int64)layout.bytesPerSample * layout.numChannels;
    // As in WAV, a length of 0 with audio behind it is a length nobody filled in.
    const auto dataSize = declaredFrames != 0 ? declaredFrames * frameBytes : kUnknownSize;
    if (const auto error = countFrames(layout, dataSize, soundEnd); error.isNotEmpty())
        return fail(error);
    return openPcmInput(std::move(file), layout);
}
