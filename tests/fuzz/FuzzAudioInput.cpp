// Audio files given to the render tool: whatever the bytes, opening and reading never crash or hang; a
// file either is refused with a reason, or reads as mono or stereo at a usable rate, block after block,
// until its audio ends or a read fails with a reason.
#include "FuzzTarget.h"

#include "AudioInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* file = inputAsFile(data, size);
    if (file == nullptr)
        return 0;

    auto opened = openAudioInput(*file);
    FUZZ_CHECK((opened.input == nullptr) != opened.error.isEmpty());
    if (opened.input == nullptr)
        return 0;

    auto& input = *opened.input;
    FUZZ_CHECK(input.getNumChannels() == 1 || input.getNumChannels() == 2);
    FUZZ_CHECK(input.getSampleRate() >= 1000.0);

    // A few seconds of audio at most: FLAC can pack a long stretch of silence into a few bytes.
    constexpr int blockSize = 4096;
    juce::AudioBuffer<float> buffer(input.getNumChannels(), blockSize);
    for (int block = 0; block < 64; ++block)
    {
        const auto count = input.read(buffer, blockSize);
        FUZZ_CHECK(count >= -1 && count <= blockSize);
        FUZZ_CHECK((count < 0) == input.getError().isNotEmpty());
        if (count < blockSize)
            break;
    }
    return 0;
}
