// The fast form of the compressor chain: the same steps, formulas, constants and order of operations as
// CompressorChain::process, computed faster:
// - the two channels share SSE registers, so every per-channel step is one instruction for both;
// - exp, exp10, log10, pow and tanh come from FastMath, four lanes per call (two channels of two
//   samples), correctly rounded but for rare last-bit differences (log10 rounds as glibc's log10f does);
// - the block runs in chunks of 32 samples, and the functions whose results do not feed back into the
//   next sample (the gain computer, the Crush curve, the clipper curve, the sidechain coefficient) run over
//   a chunk as batches, so that the processor overlaps their long dependency chains; only the one-pole
//   recursions stay sample by sample;
// - settings derived from the smoothed compress and punch amounts are recomputed only when those change
//   (bit for bit), and the clipper curve only where a channel is above its threshold;
// - the state lives in registers for the whole block.
// Every float operation of the reference is done on the same operands in the same order, so the results
// agree with it to within the last-bit differences of the transcendental functions.
#include "FastMath.h"
#include "SignalChain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <math.h> // exp10f, a GNU extension of glibc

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
            makeupGain = lane0(FastMath::exp10(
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

// Per-sample values that the detection hands to the gain computer and the output stage within a chunk.
struct SampleFrame
{
    Float4 x, g, dry, det, target, aRelease, channelGain, wet, crushAmount, saturated, mixed, clipTarget;
    float lowBandEnvelope, fullBandEnvelope, bassWeight, highPassCoefficient;
    float threshold, halfKnee, negativeHalfKnee, kneeDenominator, slope, makeupGain;
    float detectorAverage, detectorMeanSquare, crossProduct, leftPower, rightPower;
    float inputGain, outputGain, compress, punch, trimGain, mix, crush;
    float crushOnset, crushDepthDenominator, crushExponent, crushDepthBoost, crushTransientFactor;
    bool compressActive, softKnee;
};

constexpr int kChunkSize = 32;

template<bool stereo>
void processFastBlock(CompressorChain& chain, float* const* channels, int numSamples,
                      const ChainSettings& settings)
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

    float lowBandEnvelope = chain.lowBandEnvelope, fullBandEnvelope = chain.fullBandEnvelope;
    float detectorAverage = chain.detectorAverage, detectorMeanSquare = chain.detectorMeanSquare;
    float crossProduct = chain.crossProduct, leftPower = chain.leftPower, rightPower = chain.rightPower;
    float fastEnvelope = chain.fastEnvelope, slowEnvelope = chain.slowEnvelope;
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

    float inPeak = 0.0f;
    float outPeak = 0.0f;

    // The block runs in chunks. The detection goes sample by sample (its filters feed back) and leaves,
    // per sample, what the gain computer and the output stage need. Their transcendental functions do not
    // depend on the previous sample, so they run over the chunk as batches that the processor overlaps;
    // only the cheap one-pole recursions (channel gain, Crush low-pass, DC blocker, clipper gain) stay in
    // sequence. Each value is computed from the same operands as in a sample-by-sample pass.
    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += kChunkSize)
    {
        const int chunkLength = std::min(kChunkSize, numSamples - chunkStart);
        SampleFrame frames[kChunkSize];

        // Steps 1, 3 (the detector input), the low band of 6 and its envelopes of 7: everything the adaptive
        // sidechain corner of step 5 depends on, which does not depend on the sidechain filter itself.
        for (int i = 0; i < chunkLength; ++i)
        {
            const int n = chunkStart + i;
            SampleFrame& f = frames[i];

            // 1. Smoothing.
            smoothedInputGain = a20 * smoothedInputGain + b20 * inTarget;
            smoothedOutputGain = a20 * smoothedOutputGain + b20 * outTarget;
            smoothedCompress = a20 * smoothedCompress + b20 * compressTarget;
            smoothedPunch = a20 * smoothedPunch + b20 * punchTarget;
            smoothedCrush = a20 * smoothedCrush + b20 * crushTarget;
            smoothedMix = a20 * smoothedMix + b20 * mixTarget;
            smoothedTrimGain = a20 * smoothedTrimGain + b20 * trimTarget;
            f.inputGain = smoothedInputGain;
            f.outputGain = smoothedOutputGain;
            f.compress = smoothedCompress;
            f.punch = smoothedPunch;
            f.crush = smoothedCrush;
            f.mix = smoothedMix;
            f.trimGain = smoothedTrimGain;

            // 3. Detector input.
            f.x = pairOf(out0[n], stereo ? out1[n] : 0.0f);
            f.g = f.x * splat(smoothedInputGain);

            // 5. The envelopes before this sample's update set its sidechain corner.
            f.lowBandEnvelope = lowBandEnvelope;
            f.fullBandEnvelope = fullBandEnvelope;

            // 6. Low band and the detector-input peak.
            lowBandState = splat(aLow) * lowBandState + splat(1.0f - aLow) * f.g;
            const Float4 lowMagnitude = absOf(lowBandState);
            const Float4 gMagnitude = absOf(f.g);
            float lowMag = 0.0f;
            float peak = 0.0f;
            raiseMaximum(lowMag, lane0(lowMagnitude));
            raiseMaximum(peak, lane0(gMagnitude));
            if (stereo)
            {
                raiseMaximum(lowMag, lane1(lowMagnitude));
                raiseMaximum(peak, lane1(gMagnitude));
            }
            raiseMaximum(inPeak, peak);

            // 7. The two envelopes of the corner.
            lowBandEnvelope = a60 * lowBandEnvelope + (1.0f - a60) * lowMag;
            fullBandEnvelope = a60 * fullBandEnvelope + (1.0f - a60) * peak;
        }

        // 5. Bass weight and sidechain coefficient, four samples at a time.
        for (int i = 0; i < chunkLength; i += 4)
        {
            alignas(16) float low[4], full[4];
            for (int j = 0; j < 4; ++j)
            {
                const SampleFrame& f = frames[std::min(i + j, chunkLength - 1)];
                low[j] = f.lowBandEnvelope;
                full[j] = f.fullBandEnvelope;
            }
            const Float4 bassRatio = _mm_load_ps(low) / maxOrFloor(_mm_load_ps(full), splat(1.0e-6f));
            const Float4 bassWeight =
                clampOrdered((bassRatio - splat(0.28f)) / splat(0.62f), splat(0.0f), splat(1.0f));
            const Float4 corner = splat(35.0f) + splat(185.0f) * bassWeight;
            const Float4 aHP = FastMath::exp(corner * splat(kMinusTwoPi) / splat(fs));

            alignas(16) float weights[4], coefficients[4];
            _mm_store_ps(weights, bassWeight);
            _mm_store_ps(coefficients, aHP);
            for (int j = 0; j < 4 && i + j < chunkLength; ++j)
            {
                frames[i + j].bassWeight = weights[j];
                frames[i + j].highPassCoefficient = coefficients[j];
            }
        }

        // Steps 2 to 4, the sidechain filter of 6, the other envelopes of 7, 8 and 9.
        for (int i = 0; i < chunkLength; ++i)
        {
            SampleFrame& f = frames[i];

            if (!punch.valid || bitsOf(f.punch) != punch.key)
                punch.update(f.punch, maxDelaySamples, maxDelayF);
            if (!compress.valid || bitsOf(f.compress) != compress.key)
                compress.update(f.compress, autoMakeupOn);

            // 2. Read position of the delay.
            int readIndex = delayWriteIndex - punch.delay;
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

            // 4. Stereo statistics.
            const float g0 = lane0(f.g);
            const float g1 = lane1(f.g);
            if (stereo)
            {
                crossProduct = a20 * crossProduct + b20 * (g1 * g0);
                leftPower = a20 * leftPower + b20 * (g0 * g0);
                rightPower = a20 * rightPower + b20 * (g1 * g1);
            }

            // 6. Sidechain high-pass and detector values.
            sidechainHighPass =
                splat(f.highPassCoefficient) * ((f.g + sidechainHighPass) - sidechainPrevInput);
            sidechainPrevInput = f.g;
            const Float4 det = splat(0.75f) * absOf(sidechainHighPass) + splat(0.25f) * absOf(f.g);
            float D = 0.0f;
            raiseMaximum(D, lane0(det));
            if (stereo)
                raiseMaximum(D, lane1(det));

            // 7. Envelopes of the detector value.
            detectorAverage = a8 * detectorAverage + (1.0f - a8) * D;
            detectorMeanSquare = a90 * detectorMeanSquare + (1.0f - a90) * (D * D);
            fastEnvelope = a1p5 * fastEnvelope + (1.0f - a1p5) * D;
            slowEnvelope = a30 * slowEnvelope + (1.0f - a30) * D;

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
            const bool transientShaping = punch.shapesTransients && transientActive;

            // 9. Compressor settings.
            float S = compress.slope;
            if (transientShaping)
            {
                const float Reff =
                    1.0f + (compress.ratio - 1.0f) *
                               clampTo(1.0f - 0.75f * (1.0f - transientProgress) * punch.transientAmount,
                                       0.15f, 1.0f);
                S = 1.0f - 1.0f / Reff;
            }

            // 11. and 12. (crest and stereo link) follow in the gain computer's pass, from these.
            f.detectorAverage = detectorAverage;
            f.detectorMeanSquare = detectorMeanSquare;
            f.crossProduct = crossProduct;
            f.leftPower = leftPower;
            f.rightPower = rightPower;

            f.det = det;
            f.compressActive = compress.active;
            f.softKnee = compress.softKnee;
            f.threshold = compress.threshold;
            f.halfKnee = compress.halfKnee;
            f.negativeHalfKnee = compress.negativeHalfKnee;
            f.kneeDenominator = compress.kneeDenominator;
            f.slope = S;
            f.makeupGain = compress.makeupGain;
            f.crushOnset = punch.crushOnset;
            f.crushDepthDenominator = punch.crushDepthDenominator;
            f.crushExponent = punch.crushExponent;
            f.crushDepthBoost = punch.crushDepthBoost;
            f.crushTransientFactor =
                transientShaping
                    ? clampTo(1.0f - 0.85f * (1.0f - transientProgress) * punch.transientAmount, 0.05f, 1.0f)
                    : 1.0f;

            // 16. Advance the shared delay position (always below delayBufferSize).
            if (delayBufferSize > 0 && ++delayWriteIndex == delayBufferSize)
                delayWriteIndex = 0;
        }

        // 10. to 13. and the release coefficient of 14: gain reduction, crest, stereo link and linked
        // targets, two samples at a time (lanes 0 and 1 the first sample's channels, lanes 2 and 3 the
        // second's).
        for (int i = 0; i < chunkLength; i += 2)
        {
            SampleFrame& f0 = frames[i];
            SampleFrame& f1 = frames[std::min(i + 1, chunkLength - 1)];

            const Float4 slope = splatPair(f0.slope, f1.slope);
            const Float4 halfKnee = splatPair(f0.halfKnee, f1.halfKnee);
            const Float4 over =
                splat(20.0f) * FastMath::log10(maxOrFloor(joinPair(f0.det, f1.det), splat(1.0e-10f))) -
                splatPair(f0.threshold, f1.threshold);
            const Float4 kneeOver = over + halfKnee;
            const Float4 inKnee =
                slope * (kneeOver * kneeOver) / splatPair(f0.kneeDenominator, f1.kneeDenominator);
            const Float4 softReduction =
                select(_mm_cmpgt_ps(over, halfKnee), slope * over,
                       select(_mm_cmple_ps(over, splatPair(f0.negativeHalfKnee, f1.negativeHalfKnee)),
                              _mm_setzero_ps(), inKnee));
            const Float4 hardReduction = _mm_and_ps(_mm_cmpgt_ps(over, _mm_setzero_ps()), slope * over);
            Float4 reduction =
                _mm_and_ps(maskPair(f0.compressActive, f1.compressActive),
                           select(maskPair(f0.softKnee, f1.softKnee), softReduction, hardReduction));
            if (!stereo)
                reduction = _mm_and_ps(reduction, _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0)));
            const Float4 gain = FastMath::exp10(reduction / splat(-20.0f)); // 1 where the reduction is 0

            // 11. Crest.
            const Float4 crestRatio =
                maxOrFloor(splatPair(f0.detectorAverage, f1.detectorAverage), splat(1.0e-6f)) /
                maxOrFloor(FastMath::sqrt(maxOrFloor(splatPair(f0.detectorMeanSquare, f1.detectorMeanSquare),
                                                     splat(1.0e-9f))),
                           splat(1.0e-6f));

            // 12. Stereo link.
            Float4 link = splat(1.0f);
            if (stereo)
            {
                // std::min(ratio, 1): 1 only when smaller, so a NaN passes.
                const Float4 corr = _mm_min_ps(
                    splat(1.0f), absOf(splatPair(f0.crossProduct, f1.crossProduct)) /
                                     FastMath::sqrt(maxOrFloor(splatPair(f0.leftPower * f0.rightPower,
                                                                         f1.leftPower * f1.rightPower),
                                                               splat(1.0e-9f))));
                link = splat(0.5f) * (splat(0.35f) + splat(0.92f - 0.35f) * corr) +
                       splat(0.5f) *
                           (splat(0.55f) + splat(1.0f - 0.55f) * splatPair(f0.bassWeight, f1.bassWeight)) -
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
            const Float4 aRelease = FastMath::exp(splat(-1.0f) / ((releaseMs * splat(fs)) * splat(0.001f)));

            f0.target = target;
            f0.aRelease = aRelease;
            f1.target = highPair(target);
            f1.aRelease = highPair(aRelease);
        }

        // 14. Attack and release.
        for (int i = 0; i < chunkLength; ++i)
        {
            SampleFrame& f = frames[i];
            const Float4 coefficient =
                select(_mm_cmplt_ps(f.target, channelGain), splat(aAttack), f.aRelease);
            channelGain = coefficient * channelGain + (splat(1.0f) - coefficient) * f.target;
            f.channelGain = channelGain;
        }

        // 15. Output stage: the Crush curve, two samples at a time.
        for (int i = 0; i < chunkLength; ++i)
            frames[i].wet = (frames[i].dry * splat(frames[i].inputGain)) * frames[i].channelGain;

        for (int i = 0; i < chunkLength; i += 2)
        {
            SampleFrame& f0 = frames[i];
            SampleFrame& f1 = frames[std::min(i + 1, chunkLength - 1)];
            if (!(f0.crush > 0.001f) && !(f1.crush > 0.001f))
                continue;

            const Float4 gainNow = joinPair(f0.channelGain, f1.channelGain);
            const Float4 wet = joinPair(f0.wet, f1.wet);
            const Float4 grNorm = clampOrdered(
                splat(-20.0f) * FastMath::log10(maxOrFloor(gainNow, splat(1.0e-6f))) / splat(24.0f),
                splat(0.0f), splat(1.0f));
            Float4 depth = clampOrdered((grNorm - splatPair(f0.crushOnset, f1.crushOnset)) /
                                            splatPair(f0.crushDepthDenominator, f1.crushDepthDenominator),
                                        splat(0.0f), splat(1.0f));
            depth = FastMath::pow(depth, splatPair(f0.crushExponent, f1.crushExponent));
            depth = depth * splatPair(f0.crushDepthBoost, f1.crushDepthBoost);
            depth = depth * splatPair(f0.crushTransientFactor, f1.crushTransientFactor); // 1 outside a window
            const Float4 amount = clampOrdered(
                splatPair(f0.crush, f1.crush) * FastMath::sqrt(clampOrdered(depth, splat(0.0f), splat(1.0f))),
                splat(0.0f), splat(1.0f));

            const Float4 u = wet * (splat(1.0f) + splat(10.0f) * amount);
            const Float4 v = u + (splat(0.2f) * amount * u) * u;
            const Float4 saturated = FastMath::tanh(v);

            f0.crushAmount = amount;
            f0.saturated = saturated;
            f1.crushAmount = highPair(amount);
            f1.saturated = highPair(saturated);
        }

        // 15. Output stage: Crush low-pass and blend, gain staging, DC blocker, dry/wet mix.
        for (int i = 0; i < chunkLength; ++i)
        {
            SampleFrame& f = frames[i];
            Float4 wet = f.wet;
            if (f.crush > 0.001f)
            {
                Float4 sat = f.saturated;
                if (f.crush > 0.7f)
                {
                    const float h = 0.98f - 0.36f * f.crush;
                    const Float4 hard = clampTo(sat, splat(-h), splat(h));
                    crushLowpass = splat(a12k) * crushLowpass + splat(1.0f - a12k) * hard;
                    const float blend = clampTo((f.crush - 0.7f) / 0.3f, 0.0f, 1.0f);
                    sat = sat * splat(1.0f - blend) + splat(blend) * crushLowpass;
                }
                wet = wet * (splat(1.0f) - f.crushAmount) + f.crushAmount * sat;
            }

            const Float4 pre = ((splat(f.makeupGain) * wet) * splat(f.trimGain)) * splat(f.outputGain);
            const Float4 y = (pre - dcPrevOutput) + splat(dcR) * dcState;
            dcState = y;
            dcPrevOutput = pre;
            f.mixed = f.dry * splat(1.0f - f.mix) + y * splat(f.mix);
        }

        // 15. Output stage: the safety clipper's curve, two samples at a time, only where a channel is above
        // its threshold.
        for (int i = 0; i < chunkLength; i += 2)
        {
            SampleFrame& f0 = frames[i];
            SampleFrame& f1 = frames[std::min(i + 1, chunkLength - 1)];
            const Float4 m = absOf(joinPair(f0.mixed, f1.mixed));
            const Float4 above = _mm_cmpgt_ps(m, splat(clipThreshold));
            Float4 clipTarget = splat(1.0f);
            if ((_mm_movemask_ps(above) & processedLanes) != 0)
            {
                const Float4 curve =
                    (FastMath::tanh(clampOrdered((m - splat(clipThreshold)) / splat(clipWidth), splat(0.0f),
                                                 splat(1.0f))) *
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
            const Float4 aClip =
                select(_mm_cmplt_ps(f.clipTarget, clipGain), splat(aClipAttack), splat(aClipRelease));
            clipGain = aClip * clipGain + (splat(1.0f) - aClip) * f.clipTarget;

            const Float4 out = f.mixed * clipGain;
            out0[n] = lane0(out);
            raiseMaximum(outPeak, std::abs(lane0(out)));
            if (stereo)
            {
                out1[n] = lane1(out);
                raiseMaximum(outPeak, std::abs(lane1(out)));
            }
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

    chain.lowBandEnvelope = lowBandEnvelope;
    chain.fullBandEnvelope = fullBandEnvelope;
    chain.detectorAverage = detectorAverage;
    chain.detectorMeanSquare = detectorMeanSquare;
    chain.crossProduct = crossProduct;
    chain.leftPower = leftPower;
    chain.rightPower = rightPower;
    chain.fastEnvelope = fastEnvelope;
    chain.slowEnvelope = slowEnvelope;
    chain.transientHoldCounter = transientHoldCounter;
    chain.delayWriteIndex = delayWriteIndex;

    const float decay = expf((float)numSamples / (fs * -0.3f));
    const float inputHeld = chain.inputPeakHold * decay;
    chain.inputPeakHold = inPeak < inputHeld ? inputHeld : inPeak;
    const float outputHeld = chain.outputPeakHold * decay;
    chain.outputPeakHold = outPeak < outputHeld ? outputHeld : outPeak;
}
} // namespace

void CompressorChain::processFast(float* const* channels, int numChannels, int numSamples,
                                  const ChainSettings& settings)
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    if (numChannels >= 2)
        processFastBlock<true>(*this, channels, numSamples, settings);
    else
        processFastBlock<false>(*this, channels, numSamples, settings);

    resetNonFiniteState(settings);
}
