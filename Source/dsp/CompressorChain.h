#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zoro
{
// The nine parameter values of one block, in their own units (dB, 0 to 100, 0 or 1), in the order of the
// parameter table. The processor fills it from the parameters' raw atomic values, once per block.
struct ChainSettings
{
    float inputGain = 0.0f;  // dB
    float compress = 30.0f;  // 0 to 100
    float punch = 50.0f;     // 0 to 100
    float crush = 0.0f;      // 0 to 100
    float outputGain = 0.0f; // dB
    float mix = 100.0f;      // 0 to 100
    float autoMakeup = 1.0f; // on at 0.5 and above
    float autoTrim = 0.0f;   // dB
    float bypass = 0.0f;     // on at 0.5 and above
};

// The compressor signal chain: look-ahead delay, adaptive sidechain detection, soft-knee gain computer
// with punch and programme-dependent release, stereo link, Crush saturation, gain staging, DC blocker,
// dry/wet mix, safety clipper, bypass path and the input/output peak holds behind the level meter.
//
// Reference form: single precision throughout, one loop over the samples in which every sample runs the
// steps in a fixed order, values handed from the detection to the output stage as locals. It works on the
// first two channels of the buffer only. It allocates only in prepare().
//
// The state is public so that tests and benchmarks can inspect it; only the chain itself writes it.
class CompressorChain
{
public:
    static constexpr int kMaxChannels = 2;

    // Resets every state member as a (re)start of playback does and sizes the delay lines; the smoothed
    // controls jump to the given settings. The only allocation of the chain. Message thread.
    void prepare(double sampleRate, int samplesPerBlock, const ChainSettings& settings);

    // Normal path: processes numSamples samples of the first min(numChannels, 2) channels in place, updates
    // the peak holds, then repairs any state that has become non-finite (see resetNonFiniteState). A NaN or
    // infinite input sample counts as 0, a finite one beyond kInputBound as that bound. The settings must
    // be finite (the processor keeps the last finite value of a parameter). Nothing happens for an empty
    // block. Audio thread; no allocation, no lock. Call it with denormals flushed to zero
    // (juce::ScopedNoDenormals), as processBlock does.
    void process(float* const* channels, int numChannels, int numSamples, const ChainSettings& settings);

    // The normal path without the final repair: for finite input exactly what process() computes.
    void processWithoutRepair(float* const* channels, int numChannels, int numSamples,
                              const ChainSettings& settings);

    // The normal path computed faster, with the same result to within the errors of its transcendental
    // functions (a few 1e-8 relative): the two channels in SIMD lanes, vectorised exp/log10/pow/tanh,
    // unchanged values reused (CompressorChainFast.cpp), in the build that fastPath names. Same contract as
    // process().
    void processFast(float* const* channels, int numChannels, int numSamples, const ChainSettings& settings);

    // The builds of the fast form: SSE2 runs on every x86-64 processor, AVX2 needs AVX2 and FMA. A chain
    // starts with the fastest the processor has; tests set the other to compare both with the reference.
    enum class FastPath
    {
        sse2,
        avx2
    };
    static FastPath fastestPathAvailable();
    FastPath fastPath = fastestPathAvailable();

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
    static constexpr float kInputBound = 1.0e15f;

    // Sample rate of the last prepare (44100 before the first one).
    double currentSampleRate = kInitialSampleRate;

    // Detection, gain computer and smoothed controls.
    std::array<float, kMaxChannels> channelGain{1.0f, 1.0f}; // smoothed linear compressor gain
    float smoothedInputGain = 1.0f;                          // linear
    float smoothedOutputGain = 1.0f;                         // linear
    float smoothedCompress = 0.0f;                           // 0..1
    float smoothedPunch = 0.5f;                              // 0..1
    float smoothedCrush = 0.0f;                              // 0..1
    float smoothedMix = 1.0f;                                // 0..1
    float smoothedTrimGain = 1.0f;                           // linear

    // Output stage and metering.
    float inputPeakHold = 0.0f;
    float outputPeakHold = 0.0f;
    std::array<float, kMaxChannels> dcPrevOutput{}; // previous pre-mix output
    std::array<float, kMaxChannels> dcState{};      // DC blocker output
    std::array<float, kMaxChannels> crushLowpass{}; // 12 kHz low-pass of the hard-clipped Crush signal

    // Look-ahead delay and sidechain filters.
    std::array<std::vector<float>, kMaxChannels> delayLines; // circular buffers, one per channel
    std::int32_t delayBufferSize = 0;                        // 0: no delay (before the first prepare)
    std::int32_t delayWriteIndex = 0;                        // shared write position of both lines
    std::array<float, kMaxChannels> sidechainPrevInput{};
    std::array<float, kMaxChannels> sidechainHighPass{};
    std::array<float, kMaxChannels> lowBandState{}; // 120 Hz low-pass of the detector input

    std::array<float, kMaxChannels> clipGain{1.0f, 1.0f}; // smoothed gain of the safety clipper

    // Envelopes and statistics shared by the channels.
    float lowBandEnvelope = 0.0f;    // 60 ms average of the low-band magnitude
    float fullBandEnvelope = 0.0f;   // 60 ms average of the detector-input peak
    float detectorAverage = 0.0f;    // 8 ms average of the detector value
    float detectorMeanSquare = 0.0f; // 90 ms average of its square
    float crossProduct = 0.0f;       // 20 ms averages of x0*x1, x0^2, x1^2
    float leftPower = 0.0f;
    float rightPower = 0.0f;
    float fastEnvelope = 0.0f;             // 1.5 ms average of the detector value
    float slowEnvelope = 0.0f;             // 30 ms average of the detector value
    std::int32_t transientHoldCounter = 0; // samples left in the current transient window
    std::int32_t transientHoldLength = 1;  // length of a transient window in samples
};
} // namespace zoro
