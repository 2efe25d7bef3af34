#pragma once

#include "dsp/ChainState.h"
#include "dsp/ChainTuning.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zoro
{
// The compressor signal chain: look-ahead delay, adaptive sidechain detection, soft-knee gain computer
// with punch and programme-dependent release, stereo link, Crush saturation, gain staging, DC blocker,
// dry/wet mix, safety clipper, bypass path and the input/output peak holds behind the level meter.
//
// Reference form: single precision throughout, one loop over the samples in which every sample runs the
// steps in a fixed order, values handed from the detection to the output stage as locals. It works on the
// first two channels of the buffer only. It allocates only in prepare().
//
// The state is public so that tests and benchmarks can inspect it; only the chain itself writes it. Its
// members are listed once, in ChainState.h.
class CompressorChain
{
public:
    static constexpr int kMaxChannels = 2;

    // Resets every state member as a (re)start of playback does and sizes the delay lines; the smoothed
    // controls jump to the given settings. The only allocation of the chain. Message thread.
    void prepare(double sampleRate, int samplesPerBlock, const ChainSettings& settings);

    // Normal path: processes numSamples samples of the first min(numChannels, 2) channels in place, updates
    // the peak holds, then repairs any state that has become non-finite (see hasNonFiniteState). A NaN or
    // infinite input sample counts as 0, a finite one beyond kInputBound as that bound. The settings must
    // be finite (the processor keeps the last finite value of a parameter). Nothing happens for an empty
    // block. Audio thread; no allocation, no lock. Call it with denormals flushed to zero
    // (juce::ScopedNoDenormals), as processBlock does.
    void process(float* const* channels, int numChannels, int numSamples, const ChainSettings& settings);

    // The normal path without the final repair: for finite state exactly what process() computes.
    void processWithoutRepair(float* const* channels, int numChannels, int numSamples,
                              const ChainSettings& settings);

    // The normal path computed faster, with the same result to within the errors of its transcendental
    // functions (a few 1e-8 relative): the steps over chunks of samples, the functions without feedback
    // over many samples and both channels at once, the recursions sample by sample with both channels in
    // one register, unchanged settings reused (CompressorChainFast.cpp), in the build that fastPath names.
    // Same contract as process().
    void processFast(float* const* channels, int numChannels, int numSamples, const ChainSettings& settings);

    // The builds of the fast form, slowest first: SSE2 runs on every x86-64 processor, AVX2 needs AVX2 and
    // FMA, AVX-512 needs AVX-512 F, DQ, BW and VL. A chain starts with the fastest the processor has, or a
    // slower one that the environment variable ZORO_FAST_PATH names ("sse2", "avx2", "avx512": for tools
    // such as valgrind that stop at newer instructions); tests set the others to compare each with the
    // reference.
    enum class FastPath
    {
        sse2,
        avx2,
        avx512
    };
    static FastPath fastestPathAvailable();
    static bool isAvailable(FastPath path);
    static const char* nameOf(FastPath path); // "sse2", "avx2", "avx512"
    static FastPath initialFastPath();        // reads the environment: message thread, never the audio thread
    FastPath fastPath = initialFastPath();

    // Bypass path: leaves the audio untouched and moves no state except the two peak holds, which follow
    // the input's peak (and are reset to 0 should they have become infinite). Audio thread.
    void processBypass(const float* const* channels, int numChannels, int numSamples);

    // The backstop behind the bounded input: a non-finite value that got into the filters, envelopes or
    // delay lines would spread through the stereo statistics into both channels and keep the output NaN
    // for ever. This resets every state member that is NaN or infinite to the value prepare() gives it
    // (the smoothed controls jump to the settings' values, a poisoned delay line is cleared), so the
    // output is finite again from the next block on. Finite state is left untouched, so finite input is
    // processed exactly as without it. Returns whether anything was reset.
    bool resetNonFiniteState(const ChainSettings& settings);

    // Whether a float state member other than the delay lines is NaN or infinite: the cheap test after
    // every block, which calls resetNonFiniteState only then. The delay lines hold nothing but the bounded
    // input of step 3; should one hold a non-finite value all the same, it reaches the DC blocker's state
    // in the block that reads it.
    bool hasNonFiniteState() const;

    // Peak holds (linear) after the last block, for the processor to publish to the meter.
    float getInputPeakHold() const { return inputPeakHold; }
    float getOutputPeakHold() const { return outputPeakHold; }

    // Rate the chain runs at before its first prepare, and after a prepare with a rate outside
    // kMinSampleRate..kMaxSampleRate (Hz).
    static constexpr double kInitialSampleRate = 44100.0;
    static constexpr double kMinSampleRate = 1000.0;
    static constexpr double kMaxSampleRate = 1.0e7;

    // Largest input magnitude the chain takes, far beyond any real signal: larger finite input is limited
    // to it, and a NaN or infinite input sample counts as 0.
    static constexpr float kInputBound = ChainTuning::kInputBound;

    // Sample rate of the last prepare (44100 before the first one), and what follows from it alone.
    double currentSampleRate = kInitialSampleRate;
    ChainTuning::RateCoefficients coefficients = ChainTuning::coefficientsFor(kInitialSampleRate);

    // The state (ChainState.h).
#define ZORO_DECLARE_CHANNEL_STATE(name, value) std::array<float, kMaxChannels> name{value, value};
#define ZORO_DECLARE_FLOAT(name, value, ...) float name = value;
#define ZORO_DECLARE_INT(name, value) std::int32_t name = value;
    ZORO_CHAIN_CHANNEL_STATE(ZORO_DECLARE_CHANNEL_STATE)
    ZORO_CHAIN_SHARED_STATE(ZORO_DECLARE_FLOAT)
    ZORO_CHAIN_SMOOTHED_CONTROLS(ZORO_DECLARE_FLOAT)
    ZORO_CHAIN_COUNTERS(ZORO_DECLARE_INT)
    ZORO_CHAIN_SIZES(ZORO_DECLARE_INT)
#undef ZORO_DECLARE_CHANNEL_STATE
#undef ZORO_DECLARE_FLOAT
#undef ZORO_DECLARE_INT
    std::array<std::vector<float>, kMaxChannels> delayLines; // circular buffers, one per channel

    // What the fast form keeps from block to block so that it does not compute it again: values that
    // follow from the settings, the block size or the settled controls alone. Not state: prepare() and a
    // change of what they follow from make them recomputed.
    struct FastFormCache
    {
        // The block's targets, from its settings.
        bool targetsValid = false;
        ChainSettings settings;
        ChainTuning::ControlTargets targets;
        float releaseBaseMs = 0.0f;

        // The peak holds' decay over a block of decayBlockSize samples (0: none yet).
        int decayBlockSize = 0;
        float peakHoldDecay = 1.0f;

        // Settled controls (their next smoothing step leaves them as they are) and what follows from them
        // alone, for every sample of a chunk in which all seven have settled.
        struct SettledControls
        {
            std::array<float, 7> smoothed{}; // in the order of ZORO_CHAIN_SMOOTHED_CONTROLS
            bool autoMakeup = false;
            ChainTuning::CompressorSettings<float> compressor{};
            bool compressorActive = false;
            float reductionStartLevel = 0.0f; // a detector value surely below it gives no gain reduction
            float makeupGain = 1.0f;
            int delay = 0;
            bool shapesTransients = false;
            float transientAmount = 0.0f;
            ChainTuning::CrushShape<float> crushShape{};
            bool crushOn = false, crushHard = false;
            float crushHardCeiling = 0.0f, crushHardBlend = 0.0f;
        };
        bool settledValid = false;
        SettledControls settled;
    };
    FastFormCache fastFormCache;
};
} // namespace zoro
