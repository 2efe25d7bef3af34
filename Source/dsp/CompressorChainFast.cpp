// The fast form of the chain (FastChainSteps.inl) in three builds of the same code, one per instruction
// set (ForEachInstructionSet.inl), chosen at run time: SSE2 for every x86-64 processor, AVX2 with FMA,
// and AVX-512.

#include "dsp/CompressorChain.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <utility>

// Runs a block through one of three builds of the same code, chosen by the chain's fastPath
// member, and works on that chain's own state. The member is initialised from initialFastPath,
// which starts at the fastest build isAvailable accepts. processFast does not test the processor
// again, so whoever sets fastPath must ask isAvailable first.
#define ZORO_BUILD_NAMESPACE zoro::fastchain
#define ZORO_BUILD_FILE "dsp/FastChainSteps.inl"
#include "dsp/ForEachInstructionSet.inl"
#undef ZORO_BUILD_NAMESPACE
#undef ZORO_BUILD_FILE

namespace zoro
{
bool CompressorChain::isAvailable(FastPath path)
{
    __builtin_cpu_init(); // safe before static constructors have run
    switch (path)
    {
        case FastPath::sse2:
            return true;
        case FastPath::avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case FastPath::avx512:
            // Requiring the AVX2 build too keeps the builds a ladder: every one below an available
            // build can also run, which initialFastPath relies on.
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                   isAvailable(FastPath::avx2);
    }
    return false;
}

const char* CompressorChain::nameOf(FastPath path)
{
    switch (path)
    {
        case FastPath::avx512:
            return "avx512";
        case FastPath::avx2:
            return "avx2";
        case FastPath::sse2:
            break;
    }
    return "sse2";
}

CompressorChain::FastPath CompressorChain::fastestPathAvailable()
{
    // Fastest first, as the first hit wins.
    for (const FastPath path : {FastPath::avx512, FastPath::avx2})
        if (isAvailable(path))
            return path;
    return FastPath::sse2;
}

CompressorChain::FastPath CompressorChain::initialFastPath()
{
    const FastPath fastest = fastestPathAvailable();
    // std::min follows the enumerators' order, slowest first, so a request can lower the choice
    // but not raise it: with AVX2 as the fastest, "avx512" gives avx2 and "sse2" gives sse2. An
    // unset variable or another spelling, such as "AVX2", keeps the fastest.
    if (const char* requested = std::getenv("ZORO_FAST_PATH"))
        for (const FastPath path : {FastPath::sse2, FastPath::avx2, FastPath::avx512})
            if (std::strcmp(requested, nameOf(path)) == 0)
                return std::min(path, fastest);
    return fastest;
}

void CompressorChain::processFast(float* const* channels, int numChannels, int numSamples,
                                  const ChainSettings& settings)
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    switch (fastPath)
    {
        case FastPath::avx512:
            fastchain::avx512::FastChain::process(*this, channels, numChannels, numSamples, settings);
            break;
        case FastPath::avx2:
            fastchain::avx2::FastChain::process(*this, channels, numChannels, numSamples, settings);
            break;
        case FastPath::sse2:
            fastchain::sse2::FastChain::process(*this, channels, numChannels, numSamples, settings);
            break;
    }

    // Repairs the state for the next block only; samples already written to the channels stay as
    // they are.
    if (hasNonFiniteState())
        resetNonFiniteState(settings);
}
} // namespace zoro
