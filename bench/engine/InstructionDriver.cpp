// A fixed amount of work for callgrind to count: the peers benchmark's programme (48 kHz stereo drums,
// bass and noise, default settings) through processBlock, or through the chain's fast form alone in a
// given build, in blocks of a given size. count-instructions.sh runs it and divides the instructions
// counted inside processBlock (or processFast) by the number of stereo samples. Valgrind decodes no
// AVX-512 and not every AVX2 instruction: count the SSE2 build.
#include "TestSignals.h"
#include "dsp/CompressorChain.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{
using zoro::ChainSettings;
using zoro::CompressorChain;

constexpr double kSampleRate = 48000.0;

const char* const kUsage =
    "usage: zororeva-vevu-instruction-driver processor|sse2|avx2|avx512 BLOCK_SIZE SECONDS\n"
    "  processor: processBlock with the build the processor chooses; sse2, avx2, avx512: that build of the\n"
    "  chain\n";

int run(bool chainOnly, CompressorChain::FastPath path, int blockSize, double seconds)
{
    // Two seconds of programme, cycled through, so that a long run under a sampling profiler is spent
    // processing rather than making the programme.
    const int numBlocks = (int)(seconds * kSampleRate) / blockSize;
    const int programmeBlocks = std::min(numBlocks, (int)(2.0 * kSampleRate) / blockSize + 1);
    const auto programme =
        zoro::test::makeDrumsBassNoise<juce::AudioBuffer<float>>(2, programmeBlocks * blockSize, kSampleRate);
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;

    auto processor = std::make_unique<ZororevaVevuAudioProcessor>();
    const ChainSettings settings;
    CompressorChain chain;
    chain.fastPath = path;
    processor->prepareToPlay(kSampleRate, blockSize);
    chain.prepare(kSampleRate, blockSize, settings);

    juce::ScopedNoDenormals noDenormals;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom(ch, 0, programme, ch, (b % programmeBlocks) * blockSize, blockSize);
        if (chainOnly)
            chain.processFast(block.getArrayOfWritePointers(), 2, blockSize, settings);
        else
            processor->processBlock(block, midi);
    }
    std::printf("%d stereo samples\n", numBlocks * blockSize);
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    const std::string mode = argc == 4 ? argv[1] : "";
    if (mode != "processor" && mode != "sse2" && mode != "avx2" && mode != "avx512")
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const int blockSize = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    if (blockSize < 1 || blockSize > 8192 || !(seconds > 0.0 && seconds <= 600.0))
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juceInitialiser; // the processor starts a message-thread timer
    auto path = CompressorChain::FastPath::sse2;
    for (const auto build : {CompressorChain::FastPath::avx2, CompressorChain::FastPath::avx512})
        if (mode == CompressorChain::nameOf(build))
            path = build;
    return run(mode != "processor", path, blockSize, seconds);
}
