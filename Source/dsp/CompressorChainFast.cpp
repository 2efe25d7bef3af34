// The fast form of the compressor chain: the same steps, formulas, constants and order of operations as
// CompressorChain::process, computed faster:
// - the two channels share SSE registers, so every per-channel step is one instruction for both;
// - the transcendental functions come from FastMath, four lanes per call (two channels of two samples):
//   correctly rounded but for rare last-bit differences (log10 rounds as glibc's log10f does) wherever a
//   value becomes a filter coefficient or feeds the Crush curve and the clipper, and in float precision
//   (about 1 ulp, FastMath::Single, eight lanes per call on AVX2) for the gain computer's level and gain,
//   whose error reaches the output at the same relative size;
// - the block runs in chunks of 32 samples, and the functions whose results do not feed back into the
//   next sample (the gain computer, the Crush curve, the clipper curve, the sidechain coefficient) run over
//   a chunk as batches, one pass per function, so that the processor overlaps many evaluations; only the
//   one-pole recursions stay sample by sample, two of them side by side where nothing lies between;
// - once every smoothed control has settled, a chunk keeps one copy of the controls and the settings
//   that follow from them; otherwise those are recomputed only when they change (bit for bit); the clipper
//   curve is evaluated only where a channel is above its threshold, and an idle clipper is skipped;
// - the state lives in registers for the whole block;
// - two builds of the same code: SSE2 for every x86-64 processor, AVX2 with FMA where the processor has
//   it (CompressorChain::FastPath).
// Every other float operation of the reference is done on the same operands in the same order, so the
// results agree with it to within the differences of the transcendental functions.
#include "dsp/CompressorChain.h"
#include "dsp/FastMath.h"
#include "dsp/FastMathAvx2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <math.h> // exp10f, a GNU extension of glibc
#include <type_traits>

namespace zoro
{
namespace
{
using FastMath::Float4;

constexpr float kMinusTwoPi = -6.28318530717958647692f;

// Scalar helpers with the reference's NaN semantics, without branches: minss and maxss return their
// second operand when either is NaN, so clamp(v, lo, hi) for lo < hi passes a NaN, and max(v, floor) gives
// the floor for it.
inline float clampTo(float v, float lo, float hi)
{
    return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(lo), _mm_min_ss(_mm_set_ss(hi), _mm_set_ss(v))));
}
inline float maxOrFloor(float v, float floor)
{
    return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(v), _mm_set_ss(floor)));
}
inline void raiseMaximum(float& maximum, float value)
{
    if (value > maximum)
        maximum = value;
}

inline std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline float timeConstantCoefficient(float fs, float seconds)
{
    return expf(-1.0f / (fs * seconds));
}
inline float decibelsToGain(float decibels)
{
    return exp10f(decibels / 20.0f);
}

inline int truncateToInt(double value)
{
    if (!(value > 0.0))
        return 0;
    return value < 1.0e8 ? (int)value : 100000000;
}

inline int maxDelaySamplesFor(double sampleRate)
{
    return std::max(1, truncateToInt(std::ceil(sampleRate * 0.005)));
}

// Vector helpers: lane 0 is channel 0, lane 1 channel 1 of a sample; lanes 2 and 3 are unused or, where two
// samples share a register, the next sample's channels.
inline Float4 splat(float value)
{
    return _mm_set1_ps(value);
}
inline Float4 pairOf(float channel0, float channel1)
{
    return _mm_setr_ps(channel0, channel1, 0.0f, 0.0f);
}
inline float lane0(Float4 v)
{
    return _mm_cvtss_f32(v);
}
inline float lane1(Float4 v)
{
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
}
inline Float4 absOf(Float4 v)
{
    return _mm_andnot_ps(splat(-0.0f), v);
}
// Two samples in one register: lanes 0 and 1 from a, lanes 2 and 3 from b.
inline Float4 joinPair(Float4 a, Float4 b)
{
    return _mm_movelh_ps(a, b);
}
inline Float4 highPair(Float4 v)
{
    return _mm_movehl_ps(v, v);
}
inline Float4 splatPair(float a, float b)
{
    return _mm_setr_ps(a, a, b, b);
}
inline Float4 maskPair(bool a, bool b)
{
    return _mm_castsi128_ps(_mm_setr_epi32(-(int)a, -(int)a, -(int)b, -(int)b));
}

inline Float4 select(Float4 mask, Float4 a, Float4 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// clamp(v, lo, hi) for lo < hi: hi when v > hi, lo when v < lo, else v, so a NaN passes (minps and maxps
// return their second operand when either is NaN).
inline Float4 clampOrdered(Float4 v, Float4 lo, Float4 hi)
{
    return _mm_max_ps(lo, _mm_min_ps(hi, v));
}

// clamp(v, lo, hi) with the reference's order of tests, for bounds that are not known to be ordered.
inline Float4 clampTo(Float4 v, Float4 lo, Float4 hi)
{
    return select(_mm_cmpgt_ps(v, hi), hi, select(_mm_cmplt_ps(v, lo), lo, v));
}

// max(v, floor) that gives the floor for a NaN.
inline Float4 maxOrFloor(Float4 v, Float4 floor)
{
    return _mm_max_ps(v, floor);
}

// The input as the chain takes it (CompressorChain::kInputBound): a NaN or infinity counts as 0, finite
// input is limited to the bound.
inline Float4 boundedInput(Float4 x)
{
    const Float4 finite = _mm_cmple_ps(absOf(x), splat(std::numeric_limits<float>::max()));
    const float bound = CompressorChain::kInputBound;
    return _mm_and_ps(finite, clampOrdered(x, splat(-bound), splat(bound)));
}

// round(v) half away from zero, limited to 0..maxDelay; a NaN gives 0.
inline int delayFor(float v, int maxDelaySamples, float maxDelayF)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= maxDelayF)
        return maxDelaySamples;
    const int truncated = (int)v;
    return truncated + (v - (float)truncated >= 0.5f ? 1 : 0); // the fraction is exact
}

// What follows from the smoothed compress amount alone.
struct CompressSettings
{
    std::uint32_t key = 0;
    bool valid = false;
    bool active = false;   // any gain reduction at all
    bool softKnee = false; // knee wider than 0.05 dB
    float ratio = 1.0f, threshold = 0.0f, halfKnee = 0.0f, negativeHalfKnee = 0.0f, kneeDenominator = 1.0f;
    float slope = 0.0f, makeupGain = 1.0f;

    void update(float smoothedCompress, bool autoMakeupOn)
    {
        key = bitsOf(smoothedCompress);
        valid = true;
        active = smoothedCompress > 0.001f;
        ratio = 1.0f + 19.0f * smoothedCompress;
        threshold = -36.0f * smoothedCompress;
        const float W = std::max(12.0f - 12.0f * smoothedCompress, 0.0f);
        softKnee = W > 0.05f;
        halfKnee = W / 2.0f;
        negativeHalfKnee = -W / 2.0f;
        kneeDenominator = 2.0f * std::max(W, 0.001f);
        slope = 1.0f - 1.0f / ratio;
        makeupGain = 1.0f;
        if (autoMakeupOn)
            makeupGain = lane0(FastMath::Sse2::exp10(
                splat(((1.0f - 1.0f / ratio) * maxOrFloor(-12.0f - threshold, 0.0f)) * 0.85f / 20.0f)));
    }
};

// What follows from the smoothed punch amount alone.
struct PunchSettings
{
    std::uint32_t key = 0;
    bool valid = false;
    int delay = 0;
    bool shapesTransients = false; // above half, punch eases the ratio and Crush in a transient window
    float transientAmount = 0.0f;  // clamp(2 (punch - 0.5), 0, 1)
    float crushOnset = 0.0f, crushDepthDenominator = 1.0f, crushExponent = 1.0f, crushDepthBoost = 1.0f;

    void update(float smoothedPunch, int maxDelaySamples, float maxDelayF)
    {
        key = bitsOf(smoothedPunch);
        valid = true;
        delay = delayFor(maxDelayF * smoothedPunch, maxDelaySamples, maxDelayF);
        shapesTransients = smoothedPunch > 0.5f;
        transientAmount = clampTo(2.0f * (smoothedPunch - 0.5f), 0.0f, 1.0f);
        crushOnset = 0.03f + 0.29f * smoothedPunch;
        crushDepthDenominator = maxOrFloor(1.0f - crushOnset, 0.001f);
        crushExponent = 0.62f + (1.28f - 0.62f) * smoothedPunch;
        crushDepthBoost = 1.0f + 0.35f * (1.0f - smoothedPunch);
    }
};

// The smoothed controls of a sample and the settings that follow from them. While the controls glide,
// every sample has its own; once every smoothed control has reached its fixed point (the next smoothing
// step gives the same float), they stay the same for good and a chunk keeps one copy for all its samples.
struct Controls
{
    float inputGain, outputGain, trimGain, mix, crush;
    CompressSettings compress;
    PunchSettings punch;
};

// Per-sample values that the detection hands to the gain computer and the output stage within a chunk.
struct SampleFrame
{
    Float4 x, g, dry, det;
    Float4 cornerEnvelopes;   // low-band and full-band envelopes before this sample's update, lanes 0 and 1
    Float4 detectorEnvelopes; // 90 ms mean square, 8 ms average, 1.5 ms and 30 ms envelopes
    Float4 stereoStatistics;  // averages of x0 x1, x0^2 and x1^2
    Float4 target, aRelease, channelGain, wet, crushAmount, saturated, mixed, clipTarget;
    float slope, crushTransientFactor;
};

constexpr int kChunkSize = 32; // a multiple of 4

template<bool stereo, class Math>
[[gnu::always_inline]] inline void processFastBlock(CompressorChain& chain, float* const* channels,
                                                    int numSamples, const ChainSettings& settings)
{
    constexpr int numCh = stereo ? 2 : 1;
    const float fs = (float)chain.currentSampleRate;

    const float inTarget = decibelsToGain(settings.inputGain);
    const float outTarget = decibelsToGain(settings.outputGain);
    const float trimTarget = decibelsToGain(settings.autoTrim);
    const float compressTarget = settings.compress / 100.0f;
    const float punchTarget = settings.punch / 100.0f;
    const float crushTarget = settings.crush / 100.0f;
    const float mixTarget = settings.mix / 100.0f;
    const bool autoMakeupOn = settings.autoMakeup >= 0.5f;

    const float a20 = timeConstantCoefficient(fs, 0.02f);
    const float b20 = 1.0f - a20;
    const float aAttack = expf(-1.0f / ((fs + fs) * 0.001f));
    const float a1p5 = timeConstantCoefficient(fs, 0.0015f);
    const float a30 = timeConstantCoefficient(fs, 0.03f);
    const float a8 = timeConstantCoefficient(fs, 0.008f);
    const float a90 = timeConstantCoefficient(fs, 0.09f);
    const float a60 = timeConstantCoefficient(fs, 0.06f);
    const float aLow = expf(-753.98224f / fs);

    const float aClipAttack = timeConstantCoefficient(fs, 0.0002f);
    const float aClipRelease = timeConstantCoefficient(fs, 0.05f);
    const float a12k = expf(-75398.2265625f / fs);
    const float dcR = 1.0f - 20.0f / fs;
    const float tanh1 = tanhf(1.0f);

    const float clipThreshold = exp10f(-1.6f / 20.0f);
    const float clipCeiling = exp10f(-0.8f / 20.0f);
    const float clipWidth = clipCeiling - clipThreshold;

    const int maxDelaySamples = maxDelaySamplesFor(chain.currentSampleRate);
    const float maxDelayF = (float)maxDelaySamples;
    const float releaseBaseMs = 240.0f - 150.0f * compressTarget;

    // The detector envelopes' coefficients in the lanes of SampleFrame::detectorEnvelopes.
    const Float4 detectorCoefficients = _mm_setr_ps(a90, a8, a1p5, a30);
    const Float4 detectorInputWeights = _mm_setr_ps(1.0f - a90, 1.0f - a8, 1.0f - a1p5, 1.0f - a30);

    // Lanes that carry a channel when two samples share a register: a mono block ignores lanes 1 and 3.
    const int processedLanes = stereo ? 0xf : 0x5;

    // The state, in registers for the block.
    float smoothedInputGain = chain.smoothedInputGain, smoothedOutputGain = chain.smoothedOutputGain;
    float smoothedCompress = chain.smoothedCompress, smoothedPunch = chain.smoothedPunch;
    float smoothedCrush = chain.smoothedCrush, smoothedMix = chain.smoothedMix;
    float smoothedTrimGain = chain.smoothedTrimGain;

    Float4 channelGain = pairOf(chain.channelGain[0], chain.channelGain[1]);
    Float4 lowBandState = pairOf(chain.lowBandState[0], chain.lowBandState[1]);
    Float4 sidechainHighPass = pairOf(chain.sidechainHighPass[0], chain.sidechainHighPass[1]);
    Float4 sidechainPrevInput = pairOf(chain.sidechainPrevInput[0], chain.sidechainPrevInput[1]);
    Float4 dcPrevOutput = pairOf(chain.dcPrevOutput[0], chain.dcPrevOutput[1]);
    Float4 dcState = pairOf(chain.dcState[0], chain.dcState[1]);
    Float4 crushLowpass = pairOf(chain.crushLowpass[0], chain.crushLowpass[1]);
    Float4 clipGain = pairOf(chain.clipGain[0], chain.clipGain[1]);

    Float4 cornerEnvelopes = pairOf(chain.lowBandEnvelope, chain.fullBandEnvelope);
    Float4 detectorEnvelopes =
        _mm_setr_ps(chain.detectorMeanSquare, chain.detectorAverage, chain.fastEnvelope, chain.slowEnvelope);
    Float4 stereoStatistics = _mm_setr_ps(chain.crossProduct, chain.leftPower, chain.rightPower, 0.0f);
    std::int32_t transientHoldCounter = chain.transientHoldCounter;
    const std::int32_t transientHoldLength = chain.transientHoldLength;

    const std::int32_t delayBufferSize = chain.delayBufferSize;
    std::int32_t delayWriteIndex = chain.delayWriteIndex;
    float* const line0 = chain.delayLines[0].data();
    float* const line1 = chain.delayLines[1].data();
    const bool delay0 = delayBufferSize >= 1 && chain.delayLines[0].size() == (std::size_t)delayBufferSize;
    const bool delay1 = delayBufferSize >= 1 && chain.delayLines[1].size() == (std::size_t)delayBufferSize;

    float* const out0 = channels[0];
    float* const out1 = stereo ? channels[1] : nullptr;

    CompressSettings compress;
    PunchSettings punch;

    bool clipperWasIdle = true; // in the last chunk: no gain below 1 and no sample above the threshold

    // The input peak in lane 1 (next to the low-band magnitude in lane 0).
    Float4 inputPeaks = _mm_setzero_ps();
    float outPeak = 0.0f;

    SampleFrame frames[kChunkSize];
    Controls controls[kChunkSize];

    // The current smoothed controls into controls[index], with their settings brought up to date first.
    const auto storeControls = [&](int index) __attribute__((always_inline))
    {
        if (!punch.valid || bitsOf(smoothedPunch) != punch.key)
            punch.update(smoothedPunch, maxDelaySamples, maxDelayF);
        if (!compress.valid || bitsOf(smoothedCompress) != compress.key)
            compress.update(smoothedCompress, autoMakeupOn);
        controls[index] = {smoothedInputGain,
                           smoothedOutputGain,
                           smoothedTrimGain,
                           smoothedMix,
                           smoothedCrush,
                           compress,
                           punch};
    };
    alignas(16) float bassWeights[kChunkSize];
    alignas(16) float highPassCoefficients[kChunkSize];

    // The block runs in chunks. The detection goes sample by sample (its filters feed back) and leaves,
    // per sample, what the gain computer and the output stage need. Their transcendental functions do not
    // depend on the previous sample, so they run over the chunk as batches that the processor overlaps;
    // only the cheap one-pole recursions (channel gain, Crush low-pass, DC blocker, clipper gain) stay in
    // sequence. Each value is computed from the same operands as in a sample-by-sample pass. A steady
    // chunk (see Controls) skips the smoothing and reads its one set of controls.
    const auto runChunk = [&](int chunkStart, int chunkLength, auto steadyTag) __attribute__((always_inline))
    {
        constexpr bool steady = decltype(steadyTag)::value;
        const auto controlsOf = [&controls](int i) -> const Controls& { return controls[steady ? 0 : i]; };
        const int last = chunkLength - 1;

        // Steps 1, 3 (the detector input), the low band of 6 and its envelopes of 7: everything the adaptive
        // sidechain corner of step 5 depends on, which does not depend on the sidechain filter itself.
        for (int i = 0; i < chunkLength; ++i)
        {
            const int n = chunkStart + i;
            SampleFrame& f = frames[i];

            // 1. Smoothing.
            if constexpr (!steady)
            {
                smoothedInputGain = a20 * smoothedInputGain + b20 * inTarget;
                smoothedOutputGain = a20 * smoothedOutputGain + b20 * outTarget;
                smoothedCompress = a20 * smoothedCompress + b20 * compressTarget;
                smoothedPunch = a20 * smoothedPunch + b20 * punchTarget;
                smoothedCrush = a20 * smoothedCrush + b20 * crushTarget;
                smoothedMix = a20 * smoothedMix + b20 * mixTarget;
                smoothedTrimGain = a20 * smoothedTrimGain + b20 * trimTarget;
                storeControls(i);
            }

            // 3. Detector input.
            f.x = boundedInput(pairOf(out0[n], stereo ? out1[n] : 0.0f));
            f.g = f.x * splat(controlsOf(i).inputGain);

            // 5. The envelopes before this sample's update set its sidechain corner.
            f.cornerEnvelopes = cornerEnvelopes;

            // 6. Low band and the detector-input peak: lanes 0 and 1 take the largest over the channels of
            // |low band| and |g|, each raised from 0 as the reference does.
            lowBandState = splat(aLow) * lowBandState + splat(1.0f - aLow) * f.g;
            const Float4 magnitudes = absOf(_mm_unpacklo_ps(lowBandState, f.g)); // low0, g0, low1, g1
            Float4 largest = _mm_max_ps(magnitudes, _mm_setzero_ps());
            if (stereo)
                largest = _mm_max_ps(_mm_movehl_ps(magnitudes, magnitudes), largest);
            inputPeaks = _mm_max_ps(largest, inputPeaks);

            // 7. The two envelopes of the corner.
            cornerEnvelopes = splat(a60) * cornerEnvelopes + splat(1.0f - a60) * largest;
        }

        // 5. Bass weight and sidechain coefficient, four samples at a time.
        for (int i = 0; i < chunkLength; i += 4)
        {
            const Float4 c0 = frames[i].cornerEnvelopes;
            const Float4 c1 = frames[std::min(i + 1, last)].cornerEnvelopes;
            const Float4 c2 = frames[std::min(i + 2, last)].cornerEnvelopes;
            const Float4 c3 = frames[std::min(i + 3, last)].cornerEnvelopes;
            const Float4 low01 = _mm_unpacklo_ps(c0, c1), low23 = _mm_unpacklo_ps(c2, c3);
            const Float4 low = _mm_movelh_ps(low01, low23);
            const Float4 full = _mm_movehl_ps(low23, low01);
            const Float4 bassRatio = low / maxOrFloor(full, splat(1.0e-6f));
            const Float4 bassWeight =
                clampOrdered((bassRatio - splat(0.28f)) / splat(0.62f), splat(0.0f), splat(1.0f));
            const Float4 corner = splat(35.0f) + splat(185.0f) * bassWeight;
            _mm_store_ps(bassWeights + i, bassWeight);
            _mm_store_ps(highPassCoefficients + i, Math::exp(corner * splat(kMinusTwoPi) / splat(fs)));
        }

        // Steps 2 to 4, the sidechain filter of 6, the other envelopes of 7, 8 and 9.
        for (int i = 0; i < chunkLength; ++i)
        {
            SampleFrame& f = frames[i];
            const Controls& c = controlsOf(i);

            // 2. Read position of the delay.
            int readIndex = delayWriteIndex - c.punch.delay;
            if (delayBufferSize > 0)
                while (readIndex < 0)
                    readIndex += delayBufferSize;

            // 3. Delayed dry input.
            const float x0 = lane0(f.x);
            const float x1 = lane1(f.x);
            float dry0 = x0, dry1 = x1;
            if (delay0)
            {
                line0[delayWriteIndex] = x0;
                dry0 = line0[readIndex];
            }
            if (stereo && delay1)
            {
                line1[delayWriteIndex] = x1;
                dry1 = line1[readIndex];
            }
            f.dry = pairOf(dry0, dry1);

            // 4. Stereo statistics: g1 g0, g0 g0 and g1 g1 in lanes 0 to 2.
            if (stereo)
                stereoStatistics = splat(a20) * stereoStatistics +
                                   splat(b20) * (_mm_shuffle_ps(f.g, f.g, _MM_SHUFFLE(1, 1, 0, 1)) *
                                                 _mm_shuffle_ps(f.g, f.g, _MM_SHUFFLE(1, 1, 0, 0)));
            f.stereoStatistics = stereoStatistics;

            // 6. Sidechain high-pass and the detector value D, the larger channel's raised from 0.
            sidechainHighPass =
                splat(highPassCoefficients[i]) * ((f.g + sidechainHighPass) - sidechainPrevInput);
            sidechainPrevInput = f.g;
            const Float4 det = splat(0.75f) * absOf(sidechainHighPass) + splat(0.25f) * absOf(f.g);
            Float4 largestDet = _mm_max_ss(det, _mm_setzero_ps());
            if (stereo)
                largestDet = _mm_max_ss(_mm_shuffle_ps(det, det, _MM_SHUFFLE(1, 1, 1, 1)), largestDet);
            const float D = lane0(largestDet);

            // 7. Envelopes of the detector value: D^2, D, D, D into their lanes.
            const Float4 splatD = _mm_shuffle_ps(largestDet, largestDet, _MM_SHUFFLE(0, 0, 0, 0));
            detectorEnvelopes = detectorCoefficients * detectorEnvelopes +
                                detectorInputWeights * _mm_move_ss(splatD, splatD * splatD);
            f.detectorEnvelopes = detectorEnvelopes;
            const float fastEnvelope = _mm_cvtss_f32(_mm_shuffle_ps(detectorEnvelopes, detectorEnvelopes, 2));
            const float slowEnvelope = _mm_cvtss_f32(_mm_shuffle_ps(detectorEnvelopes, detectorEnvelopes, 3));

            // 8. Transient window.
            if (fastEnvelope > 1.25f * slowEnvelope && D > 0.01f && transientHoldCounter < 1)
                transientHoldCounter = transientHoldLength;

            float transientProgress = 1.0f;
            bool transientActive = false;
            if (transientHoldCounter >= 1)
            {
                transientProgress = 1.0f - (float)transientHoldCounter /
                                               (float)std::max<std::int32_t>(1, transientHoldLength);
                --transientHoldCounter;
                transientActive = transientHoldCounter >= 1;
            }
            const bool transientShaping = c.punch.shapesTransients && transientActive;

            // 9. Compressor settings.
            float S = c.compress.slope;
            if (transientShaping)
            {
                const float Reff =
                    1.0f + (c.compress.ratio - 1.0f) *
                               clampTo(1.0f - 0.75f * (1.0f - transientProgress) * c.punch.transientAmount,
                                       0.15f, 1.0f);
                S = 1.0f - 1.0f / Reff;
            }

            // 11. and 12. (crest and stereo link) follow in the gain computer's pass.
            f.det = det;
            f.slope = S;
            f.crushTransientFactor =
                transientShaping
                    ? clampTo(1.0f - 0.85f * (1.0f - transientProgress) * c.punch.transientAmount, 0.05f,
                              1.0f)
                    : 1.0f;

            // 16. Advance the shared delay position (always below delayBufferSize).
            if (delayBufferSize > 0 && ++delayWriteIndex == delayBufferSize)
                delayWriteIndex = 0;
        }

        // 10. to 13. and the release coefficient of 14: gain reduction, crest, stereo link and linked
        // targets, two samples at a time (lanes 0 and 1 the first sample's channels, lanes 2 and 3 the
        // second's). Each transcendental function gets a pass of its own, so that the processor overlaps
        // many pairs' evaluations instead of waiting for one pair's chain of them.
        const int numPairs = (chunkLength + 1) / 2;
        Float4 levels[kChunkSize / 2], reductions[kChunkSize / 2], gains[kChunkSize / 2];
        Float4 exponents[kChunkSize / 2];
        for (int i = 0; i < chunkLength; i += 2)
        {
            const Float4 det = joinPair(frames[i].det, frames[std::min(i + 1, last)].det);
            exponents[i / 2] = maxOrFloor(det, splat(1.0e-10f));
        }
        Math::log10InFloat(exponents, levels, numPairs);

        for (int i = 0; i < chunkLength; i += 2)
        {
            SampleFrame& f0 = frames[i];
            SampleFrame& f1 = frames[std::min(i + 1, last)];
            const CompressSettings& s0 = controlsOf(i).compress;
            const CompressSettings& s1 = controlsOf(std::min(i + 1, last)).compress;

            const Float4 slope = splatPair(f0.slope, f1.slope);
            const Float4 halfKnee = splatPair(s0.halfKnee, s1.halfKnee);
            const Float4 over = splat(20.0f) * levels[i / 2] - splatPair(s0.threshold, s1.threshold);
            const Float4 kneeOver = over + halfKnee;
            const Float4 inKnee =
                slope * (kneeOver * kneeOver) / splatPair(s0.kneeDenominator, s1.kneeDenominator);
            const Float4 softReduction =
                select(_mm_cmpgt_ps(over, halfKnee), slope * over,
                       select(_mm_cmple_ps(over, splatPair(s0.negativeHalfKnee, s1.negativeHalfKnee)),
                              _mm_setzero_ps(), inKnee));
            const Float4 hardReduction = _mm_and_ps(_mm_cmpgt_ps(over, _mm_setzero_ps()), slope * over);
            Float4 reduction =
                _mm_and_ps(maskPair(s0.active, s1.active),
                           select(maskPair(s0.softKnee, s1.softKnee), softReduction, hardReduction));
            if (!stereo)
                reduction = _mm_and_ps(reduction, _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0)));
            reductions[i / 2] = reduction;
            exponents[i / 2] = reduction / splat(-20.0f);
        }
        Math::exp10InFloat(exponents, gains, numPairs); // 1 where the reduction is 0

        for (int i = 0; i < chunkLength; i += 2)
        {
            SampleFrame& f0 = frames[i];
            SampleFrame& f1 = frames[std::min(i + 1, last)];
            const Float4 reduction = reductions[i / 2];
            const Float4 gain = gains[i / 2];

            // 11. Crest.
            const Float4 e0 = f0.detectorEnvelopes, e1 = f1.detectorEnvelopes;
            const Float4 detectorAverage = _mm_shuffle_ps(e0, e1, _MM_SHUFFLE(1, 1, 1, 1));
            const Float4 detectorMeanSquare = _mm_shuffle_ps(e0, e1, _MM_SHUFFLE(0, 0, 0, 0));
            const Float4 crestRatio =
                maxOrFloor(detectorAverage, splat(1.0e-6f)) /
                maxOrFloor(Math::sqrt(maxOrFloor(detectorMeanSquare, splat(1.0e-9f))), splat(1.0e-6f));

            // 12. Stereo link.
            Float4 link = splat(1.0f);
            if (stereo)
            {
                const Float4 t0 = f0.stereoStatistics, t1 = f1.stereoStatistics;
                const Float4 crossProduct = _mm_shuffle_ps(t0, t1, _MM_SHUFFLE(0, 0, 0, 0));
                const Float4 powers = _mm_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 1, 1, 1)) *
                                      _mm_shuffle_ps(t0, t1, _MM_SHUFFLE(2, 2, 2, 2));
                // std::min(ratio, 1): 1 only when smaller, so a NaN passes.
                const Float4 corr = _mm_min_ps(
                    splat(1.0f), absOf(crossProduct) / Math::sqrt(maxOrFloor(powers, splat(1.0e-9f))));
                const Float4 bassWeight = splatPair(bassWeights[i], bassWeights[std::min(i + 1, last)]);
                link = splat(0.5f) * (splat(0.35f) + splat(0.92f - 0.35f) * corr) +
                       splat(0.5f) * (splat(0.55f) + splat(1.0f - 0.55f) * bassWeight) -
                       splat(0.35f) *
                           clampOrdered((crestRatio - splat(1.35f)) / splat(2.2f), splat(0.0f), splat(1.0f));
                link = clampOrdered(link, splat(0.22f), splat(1.0f));
            }

            // 13. minGain = gain[0], replaced by gain[1] only when smaller (gain[1] is 1 for a mono block).
            const Float4 gainOf0 = _mm_shuffle_ps(gain, gain, _MM_SHUFFLE(2, 2, 0, 0));
            const Float4 gainOf1 = _mm_shuffle_ps(gain, gain, _MM_SHUFFLE(3, 3, 1, 1));
            const Float4 minGain = select(_mm_cmplt_ps(gainOf1, gainOf0), gainOf1, gainOf0);
            const Float4 target = gain * (splat(1.0f) - link) + link * minGain;

            // 14. The release coefficient, used only by a channel that releases.
            const Float4 sustain =
                clampOrdered((splat(1.55f) - crestRatio) / splat(0.9f), splat(0.0f), splat(1.0f));
            const Float4 transientness =
                clampOrdered((crestRatio - splat(1.25f)) / splat(1.8f), splat(0.0f), splat(1.0f));
            Float4 releaseMs =
                splat(releaseBaseMs) *
                (splat(1.0f) +
                 splat(0.9f) * sustain * clampOrdered(reduction / splat(12.0f), splat(0.0f), splat(1.0f)) -
                 splat(0.55f) * transientness);
            releaseMs = clampOrdered(releaseMs, splat(35.0f), splat(420.0f));
            exponents[i / 2] = splat(-1.0f) / ((releaseMs * splat(fs)) * splat(0.001f));

            f0.target = target;
            f1.target = highPair(target);
        }

        for (int i = 0; i < chunkLength; i += 2)
        {
            const Float4 aRelease = Math::exp(exponents[i / 2]);
            frames[i].aRelease = aRelease;
            frames[std::min(i + 1, last)].aRelease = highPair(aRelease);
        }

        const auto applyCrush = [&]() __attribute__((always_inline))
        {
            // 15. Output stage: the Crush curve, two samples at a time, one pass per transcendental function,
            // for the pairs where Crush is on.
            const auto crushOn = [&controlsOf, last](int i)
            { return controlsOf(i).crush > 0.001f || controlsOf(std::min(i + 1, last)).crush > 0.001f; };
            Float4 crushDepths[kChunkSize / 2], saturationInputs[kChunkSize / 2];
            for (int i = 0; i < chunkLength; i += 2)
                if (crushOn(i))
                {
                    const Float4 gainNow =
                        joinPair(frames[i].channelGain, frames[std::min(i + 1, last)].channelGain);
                    levels[i / 2] = FastMath::Single::log10(maxOrFloor(gainNow, splat(1.0e-6f)));
                }

            for (int i = 0; i < chunkLength; i += 2)
                if (crushOn(i))
                {
                    const Controls& c0 = controlsOf(i);
                    const Controls& c1 = controlsOf(std::min(i + 1, last));
                    const Float4 grNorm =
                        clampOrdered(splat(-20.0f) * levels[i / 2] / splat(24.0f), splat(0.0f), splat(1.0f));
                    const Float4 depth = clampOrdered(
                        (grNorm - splatPair(c0.punch.crushOnset, c1.punch.crushOnset)) /
                            splatPair(c0.punch.crushDepthDenominator, c1.punch.crushDepthDenominator),
                        splat(0.0f), splat(1.0f));
                    crushDepths[i / 2] =
                        Math::pow(depth, splatPair(c0.punch.crushExponent, c1.punch.crushExponent));
                }

            for (int i = 0; i < chunkLength; i += 2)
                if (crushOn(i))
                {
                    SampleFrame& f0 = frames[i];
                    SampleFrame& f1 = frames[std::min(i + 1, last)];
                    const Controls& c0 = controlsOf(i);
                    const Controls& c1 = controlsOf(std::min(i + 1, last));
                    Float4 depth =
                        crushDepths[i / 2] * splatPair(c0.punch.crushDepthBoost, c1.punch.crushDepthBoost);
                    depth = depth *
                            splatPair(f0.crushTransientFactor, f1.crushTransientFactor); // 1 outside a window
                    const Float4 amount =
                        clampOrdered(splatPair(c0.crush, c1.crush) *
                                         Math::sqrt(clampOrdered(depth, splat(0.0f), splat(1.0f))),
                                     splat(0.0f), splat(1.0f));

                    const Float4 wet = joinPair(f0.wet, f1.wet);
                    const Float4 u = wet * (splat(1.0f) + splat(10.0f) * amount);
                    saturationInputs[i / 2] = u + (splat(0.2f) * amount * u) * u;
                    f0.crushAmount = amount;
                    f1.crushAmount = highPair(amount);
                }

            for (int i = 0; i < chunkLength; i += 2)
                if (crushOn(i))
                {
                    const Float4 saturated = Math::tanh(saturationInputs[i / 2]);
                    frames[i].saturated = saturated;
                    frames[std::min(i + 1, last)].saturated = highPair(saturated);
                }
        };

        // 14. Attack and release (both candidates, then the choice, which keeps the comparison off the
        // recursion's critical path); 15. the compressed signal.
        const auto followTarget = [&](int i) __attribute__((always_inline))
        {
            SampleFrame& f = frames[i];
            const Float4 attacked = splat(aAttack) * channelGain + splat(1.0f - aAttack) * f.target;
            const Float4 released = f.aRelease * channelGain + (splat(1.0f) - f.aRelease) * f.target;
            channelGain = select(_mm_cmplt_ps(f.target, channelGain), attacked, released);
            f.channelGain = channelGain;
            f.wet = (f.dry * splat(controlsOf(i).inputGain)) * channelGain;
        };

        // 15. Output stage: Crush low-pass and blend, gain staging, DC blocker, dry/wet mix. The mixed
        // signal goes out as it is (see below) unless the safety clipper turns out to act in this chunk.
        Float4 mixedPeaks = _mm_setzero_ps();
        const auto mixSample = [&](int i) __attribute__((always_inline))
        {
            const int n = chunkStart + i;
            SampleFrame& f = frames[i];
            const Controls& c = controlsOf(i);
            Float4 wet = f.wet;
            if (c.crush > 0.001f)
            {
                Float4 sat = f.saturated;
                if (c.crush > 0.7f)
                {
                    const float h = 0.98f - 0.36f * c.crush;
                    const Float4 hard = clampTo(sat, splat(-h), splat(h));
                    crushLowpass = splat(a12k) * crushLowpass + splat(1.0f - a12k) * hard;
                    const float blend = clampTo((c.crush - 0.7f) / 0.3f, 0.0f, 1.0f);
                    sat = sat * splat(1.0f - blend) + splat(blend) * crushLowpass;
                }
                wet = wet * (splat(1.0f) - f.crushAmount) + f.crushAmount * sat;
            }

            const Float4 pre =
                ((splat(c.compress.makeupGain) * wet) * splat(c.trimGain)) * splat(c.outputGain);
            const Float4 y = (pre - dcPrevOutput) + splat(dcR) * dcState;
            dcState = y;
            dcPrevOutput = pre;
            f.mixed = f.dry * splat(1.0f - c.mix) + y * splat(c.mix);
            if (clipperWasIdle)
            {
                out0[n] = lane0(f.mixed);
                if (stereo)
                    out1[n] = lane1(f.mixed);
                mixedPeaks = _mm_max_ps(absOf(f.mixed), mixedPeaks);
            }
        };

        // Without Crush in a steady chunk the two recursions run in one loop, side by side.
        if (steady && !(controls[0].crush > 0.001f))
        {
            for (int i = 0; i < chunkLength; ++i)
            {
                followTarget(i);
                mixSample(i);
            }
        }
        else
        {
            for (int i = 0; i < chunkLength; ++i)
                followTarget(i);
            applyCrush();
            for (int i = 0; i < chunkLength; ++i)
                mixSample(i);
        }

        // With its gain at 1 and no sample above its threshold, the clipper's target is 1 throughout and
        // its gain stays exactly 1 (a + (1 - a) is 1 in float for a >= 1/2), so the output is the mixed
        // signal, which the loop above has written already when the clipper was idle in the last chunk too.
        const int channelLanes = stereo ? 0x3 : 0x1;
        if (clipperWasIdle &&
            (_mm_movemask_ps(_mm_cmpeq_ps(clipGain, splat(1.0f))) & channelLanes) == channelLanes &&
            (_mm_movemask_ps(_mm_cmpgt_ps(mixedPeaks, splat(clipThreshold))) & channelLanes) == 0)
        {
            raiseMaximum(outPeak, lane0(mixedPeaks));
            if (stereo)
                raiseMaximum(outPeak, lane1(mixedPeaks));
            return;
        }
        clipperWasIdle = false;

        // 15. Output stage: the safety clipper's curve, two samples at a time, only where a channel is above
        // its threshold.
        int lanesAbove = 0;
        for (int i = 0; i < chunkLength; i += 2)
        {
            SampleFrame& f0 = frames[i];
            SampleFrame& f1 = frames[std::min(i + 1, last)];
            const Float4 m = absOf(joinPair(f0.mixed, f1.mixed));
            const Float4 above = _mm_cmpgt_ps(m, splat(clipThreshold));
            Float4 clipTarget = splat(1.0f);
            const int aboveHere = _mm_movemask_ps(above) & processedLanes;
            lanesAbove |= aboveHere;
            if (aboveHere != 0)
            {
                const Float4 curve = (Math::tanh(clampOrdered((m - splat(clipThreshold)) / splat(clipWidth),
                                                              splat(0.0f), splat(1.0f))) *
                                          splat(clipWidth) / splat(tanh1) +
                                      splat(clipThreshold)) /
                                     maxOrFloor(m, splat(1.0e-6f));
                clipTarget = select(above, curve, clipTarget);
            }
            f0.clipTarget = clipTarget;
            f1.clipTarget = highPair(clipTarget);
        }

        // 15. Output stage: clipper gain and the output samples.
        for (int i = 0; i < chunkLength; ++i)
        {
            const int n = chunkStart + i;
            const SampleFrame& f = frames[i];
            const Float4 attacked = splat(aClipAttack) * clipGain + splat(1.0f - aClipAttack) * f.clipTarget;
            const Float4 released =
                splat(aClipRelease) * clipGain + splat(1.0f - aClipRelease) * f.clipTarget;
            clipGain = select(_mm_cmplt_ps(f.clipTarget, clipGain), attacked, released);

            const Float4 out = f.mixed * clipGain;
            out0[n] = lane0(out);
            raiseMaximum(outPeak, std::abs(lane0(out)));
            if (stereo)
            {
                out1[n] = lane1(out);
                raiseMaximum(outPeak, std::abs(lane1(out)));
            }
        }
        clipperWasIdle = lanesAbove == 0 && (_mm_movemask_ps(_mm_cmpeq_ps(clipGain, splat(1.0f))) &
                                             channelLanes) == channelLanes;
    };

    // A smoothed control has settled when its next smoothing step leaves it as it is.
    const auto settled = [a20, b20](float smoothed, float target)
    { return bitsOf(a20 * smoothed + b20 * target) == bitsOf(smoothed); };

    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += kChunkSize)
    {
        const int chunkLength = std::min(kChunkSize, numSamples - chunkStart);
        const bool steady = settled(smoothedInputGain, inTarget) && settled(smoothedOutputGain, outTarget) &&
                            settled(smoothedCompress, compressTarget) &&
                            settled(smoothedPunch, punchTarget) && settled(smoothedCrush, crushTarget) &&
                            settled(smoothedMix, mixTarget) && settled(smoothedTrimGain, trimTarget);
        if (steady)
        {
            storeControls(0);
            runChunk(chunkStart, chunkLength, std::true_type{});
        }
        else
        {
            runChunk(chunkStart, chunkLength, std::false_type{});
        }
    }

    chain.smoothedInputGain = smoothedInputGain;
    chain.smoothedOutputGain = smoothedOutputGain;
    chain.smoothedCompress = smoothedCompress;
    chain.smoothedPunch = smoothedPunch;
    chain.smoothedCrush = smoothedCrush;
    chain.smoothedMix = smoothedMix;
    chain.smoothedTrimGain = smoothedTrimGain;

    for (int ch = 0; ch < numCh; ++ch)
    {
        const auto c = (std::size_t)ch;
        const auto lane = [ch](Float4 v) { return ch == 0 ? lane0(v) : lane1(v); };
        chain.channelGain[c] = lane(channelGain);
        chain.lowBandState[c] = lane(lowBandState);
        chain.sidechainHighPass[c] = lane(sidechainHighPass);
        chain.sidechainPrevInput[c] = lane(sidechainPrevInput);
        chain.dcPrevOutput[c] = lane(dcPrevOutput);
        chain.dcState[c] = lane(dcState);
        chain.crushLowpass[c] = lane(crushLowpass);
        chain.clipGain[c] = lane(clipGain);
    }

    alignas(16) float lanes[4];
    _mm_store_ps(lanes, detectorEnvelopes);
    chain.detectorMeanSquare = lanes[0];
    chain.detectorAverage = lanes[1];
    chain.fastEnvelope = lanes[2];
    chain.slowEnvelope = lanes[3];
    _mm_store_ps(lanes, stereoStatistics);
    chain.crossProduct = lanes[0];
    chain.leftPower = lanes[1];
    chain.rightPower = lanes[2];
    chain.lowBandEnvelope = lane0(cornerEnvelopes);
    chain.fullBandEnvelope = lane1(cornerEnvelopes);
    chain.transientHoldCounter = transientHoldCounter;
    chain.delayWriteIndex = delayWriteIndex;

    const float inPeak = lane1(inputPeaks);
    const float decay = expf((float)numSamples / (fs * -0.3f));
    const float inputHeld = chain.inputPeakHold * decay;
    chain.inputPeakHold = inPeak < inputHeld ? inputHeld : inPeak;
    const float outputHeld = chain.outputPeakHold * decay;
    chain.outputPeakHold = outPeak < outputHeld ? outputHeld : outPeak;
}

// The two builds of the block: the SSE2 one for every x86-64 processor, the AVX2 one where the processor
// has it (the same steps with VEX-encoded instructions and FastMath::Avx2). Flattened: every step and
// function inlines into the one loop nest whatever the compiler's size limits, so that no call splits a
// batch and the AVX2 build never calls code built for SSE2.
__attribute__((flatten)) void processFastPortable(CompressorChain& chain, float* const* channels,
                                                  int numChannels, int numSamples,
                                                  const ChainSettings& settings)
{
    if (numChannels >= 2)
        processFastBlock<true, FastMath::Sse2>(chain, channels, numSamples, settings);
    else
        processFastBlock<false, FastMath::Sse2>(chain, channels, numSamples, settings);
}

ZORO_TARGET_AVX2 __attribute__((flatten)) void processFastAvx2(CompressorChain& chain, float* const* channels,
                                                               int numChannels, int numSamples,
                                                               const ChainSettings& settings)
{
    if (numChannels >= 2)
        processFastBlock<true, FastMath::Avx2>(chain, channels, numSamples, settings);
    else
        processFastBlock<false, FastMath::Avx2>(chain, channels, numSamples, settings);
}
} // namespace

CompressorChain::FastPath CompressorChain::fastestPathAvailable()
{
    return FastMath::Avx2::isSupported() ? FastPath::avx2 : FastPath::sse2;
}

void CompressorChain::processFast(float* const* channels, int numChannels, int numSamples,
                                  const ChainSettings& settings)
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    if (fastPath == FastPath::avx2)
        processFastAvx2(*this, channels, numChannels, numSamples, settings);
    else
        processFastPortable(*this, channels, numChannels, numSamples, settings);

    resetNonFiniteState(settings);
}
} // namespace zoro
