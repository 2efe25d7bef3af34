// The fast form of the compressor chain: the same steps, formulas, constants and order of operations as
// CompressorChain::process, computed faster:
// - the two channels share SSE registers, so every per-channel step is one instruction for both;
// - exp, exp10, log10, pow and tanh come from FastMath (two lanes per call, correctly rounded but for
//   rare last-bit differences where the C library itself rounds differently);
// - values whose inputs are bit for bit unchanged since the previous sample are reused instead of
//   recomputed (settings derived from the smoothed compress and punch amounts, the sidechain coefficient),
//   and a coefficient is not computed in a sample where neither channel uses it (the release coefficient
//   while both channels attack, the clipper curve while both are below its threshold);
// - the state lives in registers for the whole block.
// Every float operation of the reference is done in the same order on the same operands, so the results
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

// Scalar helpers with the reference's NaN semantics.
inline float clampTo(float v, float lo, float hi)
{
    return v > hi ? hi : (v < lo ? lo : v);
}
inline float maxOrFloor(float v, float floor)
{
    return v > floor ? v : floor;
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

// Two-lane vector helpers: lane 0 is channel 0, lane 1 channel 1; lanes 2 and 3 are unused.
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

// Sidechain corner from the envelopes: returns the exponent of the high-pass coefficient and the bass weight.
inline float sidechainExponent(float lowBandEnvelope, float fullBandEnvelope, float fs, float& bassWeight)
{
    const float bassRatio = lowBandEnvelope / maxOrFloor(fullBandEnvelope, 1.0e-6f);
    bassWeight = clampTo((bassRatio - 0.28f) / 0.62f, 0.0f, 1.0f);
    const float corner = 35.0f + 185.0f * bassWeight;
    return corner * kMinusTwoPi / fs;
}

// The high-pass coefficient, recomputed only when its exponent changed.
struct SidechainCoefficient
{
    std::uint32_t key = 0;
    bool valid = false;
    float value = 0.0f;

    float get(float exponent)
    {
        if (!valid || bitsOf(exponent) != key)
        {
            key = bitsOf(exponent);
            valid = true;
            value = lane0(FastMath::exp(splat(exponent)));
        }
        return value;
    }
};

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

    // Lanes that carry a channel: a mono block ignores lane 1 wherever lanes are combined.
    const int processedLanes = stereo ? 0x3 : 0x1;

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
    SidechainCoefficient sidechain;

    // The first sample's sidechain coefficient; later ones are computed a sample ahead.
    float bassWeight = 0.0f;
    float aHP = sidechain.get(sidechainExponent(lowBandEnvelope, fullBandEnvelope, fs, bassWeight));

    float inPeak = 0.0f;
    float outPeak = 0.0f;

    for (int n = 0; n < numSamples; ++n)
    {
        // 1. Smoothing.
        smoothedInputGain = a20 * smoothedInputGain + b20 * inTarget;
        smoothedOutputGain = a20 * smoothedOutputGain + b20 * outTarget;
        smoothedCompress = a20 * smoothedCompress + b20 * compressTarget;
        smoothedPunch = a20 * smoothedPunch + b20 * punchTarget;
        smoothedCrush = a20 * smoothedCrush + b20 * crushTarget;
        smoothedMix = a20 * smoothedMix + b20 * mixTarget;
        smoothedTrimGain = a20 * smoothedTrimGain + b20 * trimTarget;

        if (!punch.valid || bitsOf(smoothedPunch) != punch.key)
            punch.update(smoothedPunch, maxDelaySamples, maxDelayF);
        if (!compress.valid || bitsOf(smoothedCompress) != compress.key)
            compress.update(smoothedCompress, autoMakeupOn);

        // 2. Read position of the delay.
        int readIndex = delayWriteIndex - punch.delay;
        if (delayBufferSize > 0)
            while (readIndex < 0)
                readIndex += delayBufferSize;

        // 3. Inputs.
        const float x0 = out0[n];
        const float x1 = stereo ? out1[n] : 0.0f;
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
        const Float4 dry = pairOf(dry0, dry1);
        const float g0 = x0 * smoothedInputGain;
        const float g1 = x1 * smoothedInputGain;
        const Float4 g = pairOf(g0, g1);

        // 4. Stereo statistics.
        if (stereo)
        {
            crossProduct = a20 * crossProduct + b20 * (g1 * g0);
            leftPower = a20 * leftPower + b20 * (g0 * g0);
            rightPower = a20 * rightPower + b20 * (g1 * g1);
        }

        // 5. (The sidechain coefficient aHP and bassWeight were computed from the envelopes before this
        // sample's update.) 6. Channel filters and detector values.
        lowBandState = splat(aLow) * lowBandState + splat(1.0f - aLow) * g;
        const Float4 lowMagnitude = absOf(lowBandState);
        sidechainHighPass = splat(aHP) * ((g + sidechainHighPass) - sidechainPrevInput);
        sidechainPrevInput = g;
        const Float4 gMagnitude = absOf(g);
        const Float4 det = splat(0.75f) * absOf(sidechainHighPass) + splat(0.25f) * gMagnitude;

        float lowMag = 0.0f, D = 0.0f, peak = 0.0f;
        raiseMaximum(lowMag, lane0(lowMagnitude));
        raiseMaximum(D, lane0(det));
        raiseMaximum(peak, lane0(gMagnitude));
        if (stereo)
        {
            raiseMaximum(lowMag, lane1(lowMagnitude));
            raiseMaximum(D, lane1(det));
            raiseMaximum(peak, lane1(gMagnitude));
        }
        raiseMaximum(inPeak, peak);

        // 7. Envelopes, and from them the next sample's sidechain coefficient.
        lowBandEnvelope = a60 * lowBandEnvelope + (1.0f - a60) * lowMag;
        fullBandEnvelope = a60 * fullBandEnvelope + (1.0f - a60) * peak;
        detectorAverage = a8 * detectorAverage + (1.0f - a8) * D;
        detectorMeanSquare = a90 * detectorMeanSquare + (1.0f - a90) * (D * D);
        fastEnvelope = a1p5 * fastEnvelope + (1.0f - a1p5) * D;
        slowEnvelope = a30 * slowEnvelope + (1.0f - a30) * D;

        const float sampleBassWeight = bassWeight;
        const float nextHighPassExponent =
            sidechainExponent(lowBandEnvelope, fullBandEnvelope, fs, bassWeight);

        // 8. Transient window.
        if (fastEnvelope > 1.25f * slowEnvelope && D > 0.01f && transientHoldCounter < 1)
            transientHoldCounter = transientHoldLength;

        float transientProgress = 1.0f;
        bool transientActive = false;
        if (transientHoldCounter >= 1)
        {
            transientProgress =
                1.0f - (float)transientHoldCounter / (float)std::max<std::int32_t>(1, transientHoldLength);
            --transientHoldCounter;
            transientActive = transientHoldCounter >= 1;
        }
        const bool transientShaping = punch.shapesTransients && transientActive;

        // 9. and 10. Gain reduction per channel and instantaneous gain.
        Float4 reduction = _mm_setzero_ps();
        Float4 gain = splat(1.0f);
        if (compress.active)
        {
            float S = compress.slope;
            if (transientShaping)
            {
                const float Reff =
                    1.0f + (compress.ratio - 1.0f) *
                               clampTo(1.0f - 0.75f * (1.0f - transientProgress) * punch.transientAmount,
                                       0.15f, 1.0f);
                S = 1.0f - 1.0f / Reff;
            }
            const Float4 slope = splat(S);

            const Float4 over =
                splat(20.0f) * FastMath::log10(maxOrFloor(det, splat(1.0e-10f))) - splat(compress.threshold);
            if (compress.softKnee)
            {
                const Float4 kneeOver = over + splat(compress.halfKnee);
                const Float4 inKnee = slope * (kneeOver * kneeOver) / splat(compress.kneeDenominator);
                reduction = select(
                    _mm_cmpgt_ps(over, splat(compress.halfKnee)), slope * over,
                    select(_mm_cmple_ps(over, splat(compress.negativeHalfKnee)), _mm_setzero_ps(), inKnee));
            }
            else
            {
                reduction = _mm_and_ps(_mm_cmpgt_ps(over, _mm_setzero_ps()), slope * over);
            }
            if (!stereo)
                reduction = _mm_move_ss(_mm_setzero_ps(), reduction);
            gain = FastMath::exp10(reduction / splat(-20.0f));
        }

        // 11. Crest.
        const float crestRatio = maxOrFloor(detectorAverage, 1.0e-6f) /
                                 maxOrFloor(std::sqrt(maxOrFloor(detectorMeanSquare, 1.0e-9f)), 1.0e-6f);

        // 12. Stereo link.
        float link = 1.0f;
        if (stereo)
        {
            const float corr = std::min(
                std::abs(crossProduct) / std::sqrt(maxOrFloor(leftPower * rightPower, 1.0e-9f)), 1.0f);
            link = 0.5f * (0.35f + (0.92f - 0.35f) * corr) +
                   0.5f * (0.55f + (1.0f - 0.55f) * sampleBassWeight) -
                   0.35f * clampTo((crestRatio - 1.35f) / 2.2f, 0.0f, 1.0f);
            link = clampTo(link, 0.22f, 1.0f);
        }

        // 13. Linked targets.
        float minGain = lane0(gain);
        const float gain1 = stereo ? lane1(gain) : 1.0f;
        if (gain1 < minGain)
            minGain = gain1;
        const Float4 target = gain * splat(1.0f - link) + splat(link) * splat(minGain);

        // 14. Attack and release; the release coefficient only when a channel releases.
        const Float4 attacking = _mm_cmplt_ps(target, channelGain);
        Float4 coefficient = splat(aAttack);
        if ((_mm_movemask_ps(attacking) & processedLanes) != processedLanes)
        {
            const float sustain = clampTo((1.55f - crestRatio) / 0.9f, 0.0f, 1.0f);
            const float transientness = clampTo((crestRatio - 1.25f) / 1.8f, 0.0f, 1.0f);
            Float4 releaseMs =
                splat(releaseBaseMs) *
                (splat(1.0f) +
                 splat(0.9f * sustain) * clampOrdered(reduction / splat(12.0f), splat(0.0f), splat(1.0f)) -
                 splat(0.55f * transientness));
            releaseMs = clampOrdered(releaseMs, splat(35.0f), splat(420.0f));
            const Float4 aRelease = FastMath::exp(splat(-1.0f) / ((releaseMs * splat(fs)) * splat(0.001f)));
            coefficient = select(attacking, coefficient, aRelease);
        }
        channelGain = coefficient * channelGain + (splat(1.0f) - coefficient) * target;

        aHP = sidechain.get(nextHighPassExponent);

        // 15. Output stage.
        Float4 wet = (dry * splat(smoothedInputGain)) * channelGain;

        if (smoothedCrush > 0.001f)
        {
            const Float4 grNorm = clampOrdered(
                splat(-20.0f) * FastMath::log10(maxOrFloor(channelGain, splat(1.0e-6f))) / splat(24.0f),
                splat(0.0f), splat(1.0f));
            Float4 depth =
                clampOrdered((grNorm - splat(punch.crushOnset)) / splat(punch.crushDepthDenominator),
                             splat(0.0f), splat(1.0f));
            depth = FastMath::pow(depth, splat(punch.crushExponent));
            depth = depth * splat(punch.crushDepthBoost);
            if (transientShaping)
                depth =
                    depth * splat(clampTo(1.0f - 0.85f * (1.0f - transientProgress) * punch.transientAmount,
                                          0.05f, 1.0f));
            const Float4 amount = clampOrdered(
                splat(smoothedCrush) * FastMath::sqrt(clampOrdered(depth, splat(0.0f), splat(1.0f))),
                splat(0.0f), splat(1.0f));

            const Float4 u = wet * (splat(1.0f) + splat(10.0f) * amount);
            const Float4 v = u + (splat(0.2f) * amount * u) * u;
            Float4 sat = FastMath::tanh(v);

            if (smoothedCrush > 0.7f)
            {
                const float h = 0.98f - 0.36f * smoothedCrush;
                const Float4 hard = clampTo(sat, splat(-h), splat(h));
                crushLowpass = splat(a12k) * crushLowpass + splat(1.0f - a12k) * hard;
                const float blend = clampTo((smoothedCrush - 0.7f) / 0.3f, 0.0f, 1.0f);
                sat = sat * splat(1.0f - blend) + splat(blend) * crushLowpass;
            }

            wet = wet * (splat(1.0f) - amount) + amount * sat;
        }

        const Float4 pre =
            ((splat(compress.makeupGain) * wet) * splat(smoothedTrimGain)) * splat(smoothedOutputGain);

        const Float4 y = (pre - dcPrevOutput) + splat(dcR) * dcState;
        dcState = y;
        dcPrevOutput = pre;

        const Float4 mixed = dry * splat(1.0f - smoothedMix) + y * splat(smoothedMix);

        // Safety clipper; its curve only when a channel is above the threshold.
        const Float4 m = absOf(mixed);
        const Float4 above = _mm_cmpgt_ps(m, splat(clipThreshold));
        Float4 clipTarget = splat(1.0f);
        if ((_mm_movemask_ps(above) & processedLanes) != 0)
        {
            const Float4 curve = (FastMath::tanh(clampOrdered((m - splat(clipThreshold)) / splat(clipWidth),
                                                              splat(0.0f), splat(1.0f))) *
                                      splat(clipWidth) / splat(tanh1) +
                                  splat(clipThreshold)) /
                                 maxOrFloor(m, splat(1.0e-6f));
            clipTarget = select(above, curve, clipTarget);
        }
        const Float4 aClip =
            select(_mm_cmplt_ps(clipTarget, clipGain), splat(aClipAttack), splat(aClipRelease));
        clipGain = aClip * clipGain + (splat(1.0f) - aClip) * clipTarget;

        const Float4 out = mixed * clipGain;
        out0[n] = lane0(out);
        raiseMaximum(outPeak, std::abs(lane0(out)));
        if (stereo)
        {
            out1[n] = lane1(out);
            raiseMaximum(outPeak, std::abs(lane1(out)));
        }

        // 16. Advance the shared delay position (always below delayBufferSize).
        if (delayBufferSize > 0 && ++delayWriteIndex == delayBufferSize)
            delayWriteIndex = 0;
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
