// FLAC through the system's libFLAC, frame by frame until the stream ends. The length in STREAMINFO is
// only checked against what was decoded; a damaged frame ends the render.
#include "InputFormats.h"

#include <FLAC/stream_decoder.h>

namespace
{
// What the decoder's callbacks fill in: the stream's description, the frame just decoded and the first
// problem.
struct FlacStream
{
    // Copied from the header by readMetadata and not changed by a frame, so writeFrame can hold
    // each frame against it.
    FLAC__StreamMetadata_StreamInfo info{};
    bool hasInfo = false;
    // May be larger than the frame it holds: only the first frameLength samples of each channel
    // are current.
    juce::AudioBuffer<float> frame;
    int frameLength = 0;
    juce::String problem;
};

// The text ends up after "is damaged at ..." in readFrames, hence the lower case and no full stop.
const char* describe(FLAC__StreamDecoderErrorStatus status)
{
    switch (status)
    {
        case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC:
            return "the decoder lost the frame sync";
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER:
            return "a frame header is damaged";
        case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH:
            return "a frame fails its checksum";
        default:
            return "the stream cannot be parsed";
    }
}

FLAC__StreamDecoderWriteStatus writeFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const channels[], void* client)
{
    // The pointer given to the decoder at init. The FlacStream lives on the heap, so its address
    // stays the same when its owner moves into FlacInput.
    auto& stream = *static_cast<FlacStream*>(client);
    const auto& header = frame->header;
    // The loop below relies on this: a larger channel count would write past the buffer's
    // channels, and the size limits keep the shift between 0 and 28.
    if (!stream.hasInfo || header.channels != stream.info.channels || header.bits_per_sample < 4 ||
        header.bits_per_sample > 32)
    {
        stream.problem = "a frame changes the channel count or sample size";
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    // As the framework's reader: left-justified to 32 bits, then scaled by 2^-31.
    const auto length = (int)header.blocksize;
    if (stream.frame.getNumSamples() < length)
        stream.frame.setSize((int)header.channels, length, false, false, true);
    // A 16-bit sample of 16384 is shifted by 16 to 1073741824 and scales to 0.5; -32768 gives
    // exactly -1.0. The shift is done unsigned so that negative samples are well defined.
    const auto shift = 32 - (int)header.bits_per_sample;
    constexpr float scale = 1.0f / 2147483648.0f;
    for (int channel = 0; channel < (int)header.channels; ++channel)
    {
        auto* destination = stream.frame.getWritePointer(channel);
        for (int n = 0; n < length; ++n)
            destination[n] = (float)(juce::int32)((juce::uint32)channels[channel][n] << shift) * scale;
    }
    stream.frameLength = length;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void readMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
{
    auto& stream = *static_cast<FlacStream*>(client);
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
    {
        stream.info = metadata->data.stream_info;
        stream.hasInfo = true;
    }
}

void noteError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
{
    auto& stream = *static_cast<FlacStream*>(client);
    // Keeps the earlier text, since one damaged spot can raise several errors in a row.
    if (stream.problem.isEmpty())
        stream.problem = describe(status);
}

struct DecoderDeleter
{
    void operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }
};
using Decoder = std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter>;

class FlacInput final : public AudioInput
{
public:
    // The base is built before the members, so decoded can still be read here although stream
    // takes it over afterwards. A total of 0 means unknown in FLAC and is passed on as -1.
    FlacInput(Decoder flacDecoder, std::unique_ptr<FlacStream> decoded)
        : AudioInput((int)decoded->info.channels, (double)decoded->info.sample_rate,
                     decoded->info.total_samples > 0 ? (juce::int64)decoded->info.total_samples : -1),
          decoder(std::move(flacDecoder)), stream(std::move(decoded))
    {
    }

private:
    // Drains the decoded frame and decodes the next one when it is used up, so requests and FLAC
    // blocks need not line up. Returns fewer than numFrames only at the end of the stream, and -1
    // on damage.
    int readFrames(juce::AudioBuffer<float>& buffer, int numFrames) override
    {
        int done = 0;
        while (done < numFrames)
        {
            if (used == stream->frameLength)
            {
                if (FLAC__stream_decoder_get_state(decoder.get()) == FLAC__STREAM_DECODER_END_OF_STREAM)
                    break;
                // Both go to zero first: a step that delivers no audio, such as the one that meets
                // the end, then leaves nothing to copy, and the loop checks the state again.
                used = stream->frameLength = 0;
                const auto decoded = FLAC__stream_decoder_process_single(decoder.get());
                // The decoder can report an error through noteError and still return true, so its
                // result alone is not enough.
                if (!decoded || stream->problem.isNotEmpty())
                {
                    error =
                        "is damaged at " + secondsText(getPosition() + done) + ": " +
                        (stream->problem.isNotEmpty() ? stream->problem : juce::String("it cannot be read"));
                    // Frames already copied into buffer by this call are not reported.
                    return -1;
                }
                continue;
            }

            // With 4000 of 4096 frames used and 512 wanted, this takes 96, and the next frame
            // supplies the other 416.
            const auto count = juce::jmin(numFrames - done, stream->frameLength - used);
            for (int channel = 0; channel < getNumChannels(); ++channel)
                buffer.copyFrom(channel, done, stream->frame, channel, used, count);
            used += count;
            done += count;
        }
        return done;
    }

    Decoder decoder;
    std::unique_ptr<FlacStream> stream;
    // Never above stream->frameLength. Both start at 0, so the first readFrames decodes a frame.
    int used = 0; // frames of stream->frame already handed out
};
} // namespace

// Reads the metadata at once because AudioInput needs the channel count, rate and length when it
// is built. No audio is decoded here.
OpenedInput openFlacInput(FileHandle file)
{
    const auto unreadable = []
    {
        return OpenedInput{
            nullptr,
            "is not an audio file this tool can read (WAV, AIFF, FLAC or Ogg Vorbis), or it is damaged"};
    };

    Decoder decoder(FLAC__stream_decoder_new());
    auto stream = std::make_unique<FlacStream>();
    if (decoder == nullptr)
        return unreadable();

    // The decoder closes the file when it is deleted.
    if (FLAC__stream_decoder_init_FILE(decoder.get(), file.release(), writeFrame, readMetadata, noteError,
                                       stream.get()) != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_metadata(decoder.get()) || !stream->hasInfo)
        return unreadable();

    // Sized for the largest block the header declares, so writeFrame allocates only if a frame
    // exceeds it.
    stream->frame.setSize((int)stream->info.channels, (int)juce::jmax(stream->info.max_blocksize, 16u));
    return {std::make_unique<FlacInput>(std::move(decoder), std::move(stream)), {}};
}
