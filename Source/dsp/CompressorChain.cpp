#include "dsp/CompressorChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h> // SSE2, part of every x86-64 processor
#include <math.h>      // exp10f, a GNU extension of glibc

namespace zoro
{
namespace
{
constexpr float kMinusTwoPi = -6.28318530717958647692f;

// clamp(v, lo, hi): hi when v > hi, else lo when v < lo, else v (so a NaN passes through).
inline float clampTo(float v, float lo, float hi)
{
    return v > hi ? hi : (v < lo ? lo : v);
}

// max(v, floor) that never yields a NaN: the floor when v is NaN.
inline float maxOrFloor(float v, float floor)
{
    return v > floor ? v : floor;
}

// Running maximum over non-negative values that a NaN never enters: start it at 0, then offer each value;
// a value replaces the maximum only when strictly larger.
inline void raiseMaximum(float& maximum, float value)
{
    if (value > maximum)
        maximum = value;
}

// One-pole coefficient of a time constant in seconds.
inline float timeConstantCoefficient(float fs, float seconds)
{
    return expf(-1.0f / (fs * seconds));
}

inline float decibelsToGain(float decibels)
{
    return exp10f(decibels / 20.0f);
}

// Integer part of a non-negative double, limited so that absurd sample rates cannot overflow an int.
inline int truncateToInt(double value)
{
    if (!(value > 0.0))
        return 0;
    return value < 1.0e8 ? (int)value : 100000000;
}

// NaN and infinity have all exponent bits set. Tested on the bits, so that the test holds whatever the
// floating-point compiler options, and so that the loop over a delay line vectorises.
constexpr std::uint32_t kExponentBits = 0x7f800000u;

inline std::uint32_t exponentBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits & kExponentBits;
}

// An input sample as the chain takes it: a NaN or infinity (from a misbehaving plug-in earlier in the host's
// chain) counts as silence, so that it cannot spread through the filters and the stereo statistics into
// the rest of the block and the other channel; finite input beyond any real signal is limited to
// +-kInputBound, where no square or product of the chain overflows. Within the bound, x itself.
inline float boundedInput(float x)
{
    if (exponentBits(x) == kExponentBits)
        return 0.0f;
    return clampTo(x, -CompressorChain::kInputBound, CompressorChain::kInputBound);
}

// Sets a state member back to its prepared value when it is NaN or infinite; returns whether it did.
inline bool resetIfNonFinite(float& member, float preparedValue)
{
    if (exponentBits(member) != kExponentBits)
        return false;
    member = preparedValue;
    return true;
}

// Four values per comparison: the delay lines hold hundreds of samples and are checked after every block.
inline bool allFinite(const float* values, std::size_t count)
{
    const __m128i exponentMask = _mm_set1_epi32((int)kExponentBits);
    __m128i nonFinite = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        nonFinite = _mm_or_si128(nonFinite, _mm_cmpeq_epi32(_mm_and_si128(bits, exponentMask), exponentMask));
    }
    bool anyNonFinite = _mm_movemask_epi8(nonFinite) != 0;
    for (; i < count; ++i)
        anyNonFinite |= exponentBits(values[i]) == kExponentBits;
    return !anyNonFinite;
}

// Longest look-ahead delay in samples: 5 ms, at least one sample.
inline int maxDelaySamplesFor(double sampleRate)
{
    return std::max(1, truncateToInt(std::ceil(sampleRate * 0.005)));
}
} // namespace

void CompressorChain::prepare(double sampleRate, int samplesPerBlock, const ChainSettings& settings)
{
    // Some hosts prepare with a rate of 0 before they know their device, and a file may claim a few hertz;
    // the coefficients would then be NaN or make the filters unstable, so such a rate keeps the chain at
    // the rate it starts with.
    if (!(sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate))
        sampleRate = kInitialSampleRate;

    // Detection and gain computer.
    currentSampleRate = sampleRate;
    channelGain = {1.0f, 1.0f};

    sidechainPrevInput = {};
    sidechainHighPass = {};
    lowBandState = {};
    lowBandEnvelope = 0.0f;
    fullBandEnvelope = 0.0f;
    detectorAverage = 0.0f;
    detectorMeanSquare = 0.0f;
    crossProduct = 0.0f;
    leftPower = 0.0f;
    rightPower = 0.0f;
    fastEnvelope = 0.0f;
    slowEnvelope = 0.0f;
    transientHoldCounter = 0;

    transientHoldLength = std::max(1, truncateToInt(sampleRate * 0.015));

    delayBufferSize = maxDelaySamplesFor(sampleRate) + std::max(1, samplesPerBlock) + 2;
    delayWriteIndex = 0;
    for (auto& line : delayLines)
        line.assign((std::size_t)delayBufferSize, 0.0f);

    smoothedInputGain = decibelsToGain(settings.inputGain);
    smoothedOutputGain = decibelsToGain(settings.outputGain);
    smoothedCompress = settings.compress / 100.0f;
    smoothedPunch = settings.punch / 100.0f;
    smoothedCrush = settings.crush / 100.0f;
    smoothedMix = settings.mix / 100.0f;
    smoothedTrimGain = decibelsToGain(settings.autoTrim);

    // Output stage and metering.
    dcPrevOutput = {};
    dcState = {};
    crushLowpass = {};
    clipGain = {1.0f, 1.0f};
    inputPeakHold = 0.0f;
    outputPeakHold = 0.0f;
}

void CompressorChain::process(float* const* channels, int numChannels, int numSamples,
                              const ChainSettings& settings)
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    processWithoutRepair(channels, numChannels, numSamples, settings);
    resetNonFiniteState(settings);
}

void CompressorChain::processWithoutRepair(float* const* channels, int numChannels, int numSamples,
                                           const ChainSettings& settings)
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    const float fs = (float)currentSampleRate;

    // Per-block targets of the seven smoothed controls, from the block's parameter values.
    const float inTarget = decibelsToGain(settings.inputGain);
    const float outTarget = decibelsToGain(settings.outputGain);
    const float trimTarget = decibelsToGain(settings.autoTrim);
    const float compressTarget = settings.compress / 100.0f;
    const float punchTarget = settings.punch / 100.0f;
    const float crushTarget = settings.crush / 100.0f;
    const float mixTarget = settings.mix / 100.0f;
    const bool autoMakeupOn = settings.autoMakeup >= 0.5f;

    // Per-block coefficients.
    const float a20 = timeConstantCoefficient(fs, 0.02f);     // control smoothing, stereo statistics
    const float aAttack = expf(-1.0f / ((fs + fs) * 0.001f)); // 2 ms compressor attack
    const float a1p5 = timeConstantCoefficient(fs, 0.0015f);
    const float a30 = timeConstantCoefficient(fs, 0.03f);
    const float a8 = timeConstantCoefficient(fs, 0.008f);
    const float a90 = timeConstantCoefficient(fs, 0.09f);
    const float a60 = timeConstantCoefficient(fs, 0.06f);
    const float aLow = expf(-753.98224f / fs); // 120 Hz one-pole: -2 pi 120

    const float aClipAttack = timeConstantCoefficient(fs, 0.0002f);
    const float aClipRelease = timeConstantCoefficient(fs, 0.05f);
    const float a12k = expf(-75398.2265625f / fs); // 12 kHz one-pole: -2 pi 12000
    const float dcR = 1.0f - 20.0f / fs;
    const float tanh1 = tanhf(1.0f);

    // Safety clipper: threshold -1.6 dBFS, ceiling -0.8 dBFS, and the width between them.
    const float clipThreshold = exp10f(-1.6f / 20.0f);
    const float clipCeiling = exp10f(-0.8f / 20.0f);
    const float clipWidth = clipCeiling - clipThreshold;

    const int maxDelaySamples = maxDelaySamplesFor(currentSampleRate);
    const float maxDelayF = (float)maxDelaySamples;

    // Release base from the block's unsmoothed compress amount: 240 ms at 0 down to 90 ms at 100.
    const float releaseBaseMs = 240.0f - 150.0f * compressTarget;

    const int numCh = std::min(numChannels, kMaxChannels);

    float inPeak = 0.0f;
    float outPeak = 0.0f;

    for (int n = 0; n < numSamples; ++n)
    {
        // 1. Smoothing, 20 ms towards the block's targets.
        smoothedInputGain = a20 * smoothedInputGain + (1.0f - a20) * inTarget;
        smoothedOutputGain = a20 * smoothedOutputGain + (1.0f - a20) * outTarget;
        smoothedCompress = a20 * smoothedCompress + (1.0f - a20) * compressTarget;
        smoothedPunch = a20 * smoothedPunch + (1.0f - a20) * punchTarget;
        smoothedCrush = a20 * smoothedCrush + (1.0f - a20) * crushTarget;
        smoothedMix = a20 * smoothedMix + (1.0f - a20) * mixTarget;
        smoothedTrimGain = a20 * smoothedTrimGain + (1.0f - a20) * trimTarget;

        // 2. Delay amount (rounded half away from zero, limited to 0..maxDelaySamples) and read position.
        int delay = 0;
        {
            const float rounded = std::round(maxDelayF * smoothedPunch);
            if (rounded > maxDelayF)
                delay = maxDelaySamples;
            else if (rounded > 0.0f)
                delay = (int)rounded;
        }
        int readIndex = delayWriteIndex - delay;
        if (delayBufferSize > 0)
            while (readIndex < 0)
                readIndex += delayBufferSize;

        // 3. Inputs: delayed dry signal and undelayed detector input.
        float dry[kMaxChannels] = {0.0f, 0.0f};
        float g[kMaxChannels] = {0.0f, 0.0f};
        for (int ch = 0; ch < numCh; ++ch)
        {
            const float x = boundedInput(channels[ch][n]);
            auto& line = delayLines[(std::size_t)ch];
            if (delayBufferSize >= 1 && line.size() == (std::size_t)delayBufferSize)
            {
                line[(std::size_t)delayWriteIndex] = x;
                dry[ch] = line[(std::size_t)readIndex];
            }
            else
            {
                dry[ch] = x;
            }
            g[ch] = x * smoothedInputGain;
        }

        // 4. Stereo statistics.
        if (numCh >= 2)
        {
            crossProduct = a20 * crossProduct + (1.0f - a20) * (g[1] * g[0]);
            leftPower = a20 * leftPower + (1.0f - a20) * (g[0] * g[0]);
            rightPower = a20 * rightPower + (1.0f - a20) * (g[1] * g[1]);
        }

        // 5. Adaptive sidechain corner from the envelopes before this sample's update: 35 to 220 Hz.
        const float bassRatio = lowBandEnvelope / maxOrFloor(fullBandEnvelope, 1.0e-6f);
        const float bassWeight = clampTo((bassRatio - 0.28f) / 0.62f, 0.0f, 1.0f);
        const float corner = 35.0f + 185.0f * bassWeight;
        const float aHP = expf(corner * kMinusTwoPi / fs);

        // 6. Channel filters and the detector values.
        float det[kMaxChannels] = {0.0f, 0.0f};
        float lowMag = 0.0f;
        float D = 0.0f;
        float peak = 0.0f;
        for (int ch = 0; ch < numCh; ++ch)
        {
            lowBandState[(std::size_t)ch] = aLow * lowBandState[(std::size_t)ch] + (1.0f - aLow) * g[ch];
            raiseMaximum(lowMag, std::abs(lowBandState[(std::size_t)ch]));

            sidechainHighPass[(std::size_t)ch] =
                aHP * ((g[ch] + sidechainHighPass[(std::size_t)ch]) - sidechainPrevInput[(std::size_t)ch]);
            sidechainPrevInput[(std::size_t)ch] = g[ch];

            det[ch] = 0.75f * std::abs(sidechainHighPass[(std::size_t)ch]) + 0.25f * std::abs(g[ch]);
            raiseMaximum(D, det[ch]);
            raiseMaximum(peak, std::abs(g[ch]));
        }
        raiseMaximum(inPeak, peak);

        // 7. Envelopes.
        lowBandEnvelope = a60 * lowBandEnvelope + (1.0f - a60) * lowMag;
        fullBandEnvelope = a60 * fullBandEnvelope + (1.0f - a60) * peak;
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
            transientProgress =
                1.0f - (float)transientHoldCounter / (float)std::max<std::int32_t>(1, transientHoldLength);
            --transientHoldCounter;
            transientActive = transientHoldCounter >= 1;
        }

        // 9. Compressor settings from the smoothed controls.
        const float R = 1.0f + 19.0f * smoothedCompress;
        const float T = -36.0f * smoothedCompress;
        const float W = std::max(12.0f - 12.0f * smoothedCompress, 0.0f);

        float Reff = R;
        if (smoothedPunch > 0.5f && transientActive)
            Reff = 1.0f + (R - 1.0f) * clampTo(1.0f - 0.75f * (1.0f - transientProgress) *
                                                          clampTo(2.0f * (smoothedPunch - 0.5f), 0.0f, 1.0f),
                                               0.15f, 1.0f);

        const float S = 1.0f - 1.0f / Reff;

        float makeupGain = 1.0f;
        if (autoMakeupOn)
            makeupGain = exp10f(((1.0f - 1.0f / R) * maxOrFloor(-12.0f - T, 0.0f)) * 0.85f / 20.0f);

        // 10. Gain reduction (dB, positive) and instantaneous gain per channel, from the channel's own
        // detector value. A missing second channel keeps gain 1 and reduction 0.
        float GR[kMaxChannels] = {0.0f, 0.0f};
        float gain[kMaxChannels] = {1.0f, 1.0f};
        for (int ch = 0; ch < numCh; ++ch)
        {
            float reduction = 0.0f;
            if (smoothedCompress > 0.001f)
            {
                const float over = 20.0f * log10f(maxOrFloor(det[ch], 1.0e-10f)) - T;
                if (W > 0.05f)
                {
                    if (over > W / 2.0f)
                        reduction = S * over;
                    else if (over <= -W / 2.0f)
                        reduction = 0.0f;
                    else
                    {
                        const float kneeOver = over + W / 2.0f;
                        reduction = S * (kneeOver * kneeOver) / (2.0f * std::max(W, 0.001f));
                    }
                }
                else
                {
                    reduction = over > 0.0f ? S * over : 0.0f;
                }
            }
            GR[ch] = reduction;
            gain[ch] = exp10f(reduction / -20.0f);
        }

        // 11. Crest of the detector value: about 0.9 for a steady tone, above 1 for a fresh transient.
        const float crestRatio = maxOrFloor(detectorAverage, 1.0e-6f) /
                                 maxOrFloor(std::sqrt(maxOrFloor(detectorMeanSquare, 1.0e-9f)), 1.0e-6f);

        // 12. Stereo link from correlation, bass weight and crest.
        float link = 1.0f;
        if (numCh >= 2)
        {
            const float corr = std::min(
                std::abs(crossProduct) / std::sqrt(maxOrFloor(leftPower * rightPower, 1.0e-9f)), 1.0f);
            link = 0.5f * (0.35f + (0.92f - 0.35f) * corr) + 0.5f * (0.55f + (1.0f - 0.55f) * bassWeight) -
                   0.35f * clampTo((crestRatio - 1.35f) / 2.2f, 0.0f, 1.0f);
            link = clampTo(link, 0.22f, 1.0f);
        }

        // 13. Linked targets.
        float minGain = gain[0];
        if (gain[1] < minGain)
            minGain = gain[1];

        // 14. Attack and programme-dependent release.
        const float sustain = clampTo((1.55f - crestRatio) / 0.9f, 0.0f, 1.0f);
        const float transientness = clampTo((crestRatio - 1.25f) / 1.8f, 0.0f, 1.0f);
        for (int ch = 0; ch < numCh; ++ch)
        {
            const float target = gain[ch] * (1.0f - link) + link * minGain;

            float releaseMs = releaseBaseMs * (1.0f + 0.9f * sustain * clampTo(GR[ch] / 12.0f, 0.0f, 1.0f) -
                                               0.55f * transientness);
            releaseMs = clampTo(releaseMs, 35.0f, 420.0f);
            const float aRelease = expf(-1.0f / ((releaseMs * fs) * 0.001f));

            auto& cg = channelGain[(std::size_t)ch];
            const float a = target < cg ? aAttack : aRelease;
            cg = a * cg + (1.0f - a) * target;
        }

        // 15. Output stage.
        for (int ch = 0; ch < numCh; ++ch)
        {
            const auto c = (std::size_t)ch;
            const float gNow = channelGain[c];

            float wet = (dry[ch] * smoothedInputGain) * gNow;

            if (smoothedCrush > 0.001f)
            {
                const float grNorm = clampTo(-20.0f * log10f(maxOrFloor(gNow, 1.0e-6f)) / 24.0f, 0.0f, 1.0f);
                const float onset = 0.03f + 0.29f * smoothedPunch;
                float depth = clampTo((grNorm - onset) / maxOrFloor(1.0f - onset, 0.001f), 0.0f, 1.0f);
                depth = powf(depth, 0.62f + (1.28f - 0.62f) * smoothedPunch);
                depth = depth * (1.0f + 0.35f * (1.0f - smoothedPunch));
                if (smoothedPunch > 0.5f && transientActive)
                    depth = depth * clampTo(1.0f - 0.85f * (1.0f - transientProgress) *
                                                       clampTo(2.0f * (smoothedPunch - 0.5f), 0.0f, 1.0f),
                                            0.05f, 1.0f);
                const float amount =
                    clampTo(smoothedCrush * std::sqrt(clampTo(depth, 0.0f, 1.0f)), 0.0f, 1.0f);

                const float u = wet * (1.0f + 10.0f * amount);
                const float v = u + (0.2f * amount * u) * u;
                float sat = tanhf(v);

                if (smoothedCrush > 0.7f)
                {
                    const float h = 0.98f - 0.36f * smoothedCrush;
                    const float hard = clampTo(sat, -h, h);
                    crushLowpass[c] = a12k * crushLowpass[c] + (1.0f - a12k) * hard;
                    const float blend = clampTo((smoothedCrush - 0.7f) / 0.3f, 0.0f, 1.0f);
                    sat = sat * (1.0f - blend) + blend * crushLowpass[c];
                }

                wet = wet * (1.0f - amount) + amount * sat;
            }

            const float pre = ((makeupGain * wet) * smoothedTrimGain) * smoothedOutputGain;

            // DC blocker, corner near 3.2 Hz.
            const float y = (pre - dcPrevOutput[c]) + dcR * dcState[c];
            dcState[c] = y;
            dcPrevOutput[c] = pre;

            const float mixed = dry[ch] * (1.0f - smoothedMix) + y * smoothedMix;

            // Safety clipper: untouched up to the threshold, then onto a tanh curve reaching the ceiling.
            const float m = std::abs(mixed);
            float clipTarget = 1.0f;
            if (m > clipThreshold)
                clipTarget =
                    (tanhf(clampTo((m - clipThreshold) / clipWidth, 0.0f, 1.0f)) * clipWidth / tanh1 +
                     clipThreshold) /
                    maxOrFloor(m, 1.0e-6f);
            const float aClip = clipTarget < clipGain[c] ? aClipAttack : aClipRelease;
            clipGain[c] = aClip * clipGain[c] + (1.0f - aClip) * clipTarget;

            const float out = mixed * clipGain[c];
            channels[ch][n] = out;
            raiseMaximum(outPeak, std::abs(out));
        }

        // 16. Advance the shared delay position.
        if (delayBufferSize > 0)
            delayWriteIndex = (delayWriteIndex + 1) % delayBufferSize;
    }

    // Peak holds with a 300 ms decay per block.
    const float decay = expf((float)numSamples / (fs * -0.3f));
    const float inputHeld = inputPeakHold * decay;
    inputPeakHold = inPeak < inputHeld ? inputHeld : inPeak;
    const float outputHeld = outputPeakHold * decay;
    outputPeakHold = outPeak < outputHeld ? outputHeld : outPeak;
}

void CompressorChain::processBypass(const float* const* channels, int numChannels, int numSamples)
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    const int numCh = std::min(numChannels, kMaxChannels);

    float peak = 0.0f;
    for (int ch = 0; ch < numCh; ++ch)
        for (int n = 0; n < numSamples; ++n)
            raiseMaximum(peak, std::abs(channels[ch][n]));

    const float fs = (float)currentSampleRate;
    const float decay = expf((float)numSamples / (fs * -0.3f));
    const float inputHeld = inputPeakHold * decay;
    inputPeakHold = peak > inputHeld ? peak : inputHeld;
    const float outputHeld = outputPeakHold * decay;
    outputPeakHold = peak > outputHeld ? peak : outputHeld;

    // An infinite input sample would otherwise hold the meters at infinity for ever.
    resetIfNonFinite(inputPeakHold, 0.0f);
    resetIfNonFinite(outputPeakHold, 0.0f);
}

bool CompressorChain::resetNonFiniteState(const ChainSettings& settings)
{
    bool reset = false;
    const auto check = [&reset](float& member, float preparedValue)
    { reset |= resetIfNonFinite(member, preparedValue); };

    for (std::size_t ch = 0; ch < (std::size_t)kMaxChannels; ++ch)
    {
        check(channelGain[ch], 1.0f);
        check(dcPrevOutput[ch], 0.0f);
        check(dcState[ch], 0.0f);
        check(crushLowpass[ch], 0.0f);
        check(sidechainPrevInput[ch], 0.0f);
        check(sidechainHighPass[ch], 0.0f);
        check(lowBandState[ch], 0.0f);
        check(clipGain[ch], 1.0f);

        auto& line = delayLines[ch];
        if (!allFinite(line.data(), line.size()))
        {
            std::fill(line.begin(), line.end(), 0.0f);
            reset = true;
        }
    }

    check(smoothedInputGain, decibelsToGain(settings.inputGain));
    check(smoothedOutputGain, decibelsToGain(settings.outputGain));
    check(smoothedCompress, settings.compress / 100.0f);
    check(smoothedPunch, settings.punch / 100.0f);
    check(smoothedCrush, settings.crush / 100.0f);
    check(smoothedMix, settings.mix / 100.0f);
    check(smoothedTrimGain, decibelsToGain(settings.autoTrim));

    check(inputPeakHold, 0.0f);
    check(outputPeakHold, 0.0f);

    check(lowBandEnvelope, 0.0f);
    check(fullBandEnvelope, 0.0f);
    check(detectorAverage, 0.0f);
    check(detectorMeanSquare, 0.0f);
    check(crossProduct, 0.0f);
    check(leftPower, 0.0f);
    check(rightPower, 0.0f);
    check(fastEnvelope, 0.0f);
    check(slowEnvelope, 0.0f);

    return reset;
}
} // namespace zoro
