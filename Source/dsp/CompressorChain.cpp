#include "dsp/CompressorChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h> // SSE2, part of every x86-64 processor
#include <math.h>      // exp10f, a GNU extension of glibc

namespace zoro
{
using namespace ChainTuning;
using namespace ChainFormulas;

namespace
{
// NaN and infinity have all exponent bits set. Tested on the bits, so that the test holds whatever the
// floating-point compiler options, and so that the loop over a delay line vectorises.
constexpr std::uint32_t kExponentBits = 0x7f800000u;

inline std::uint32_t exponentBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits & kExponentBits;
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
} // namespace

void CompressorChain::prepare(double sampleRate, int samplesPerBlock, const ChainSettings& settings)
{
    // Some hosts prepare with a rate of 0 before they know their device, and a file may claim a few hertz;
    // the coefficients would then be NaN or make the filters unstable, so such a rate keeps the chain at
    // the rate it starts with.
    if (!(sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate))
        sampleRate = kInitialSampleRate;

    currentSampleRate = sampleRate;
    coefficients = coefficientsFor(sampleRate);
    const ControlTargets targets = targetsFor(settings);

#define ZORO_PREPARE_CHANNEL_STATE(name, value) name = {value, value};
#define ZORO_PREPARE_FLOAT(name, value, ...) name = value;
#define ZORO_PREPARE_CONTROL(name, initial, target) name = targets.target;
#define ZORO_PREPARE_COUNTER(name, value) name = value;
    ZORO_CHAIN_CHANNEL_STATE(ZORO_PREPARE_CHANNEL_STATE)
    ZORO_CHAIN_SHARED_STATE(ZORO_PREPARE_FLOAT)
    ZORO_CHAIN_SMOOTHED_CONTROLS(ZORO_PREPARE_CONTROL)
    ZORO_CHAIN_COUNTERS(ZORO_PREPARE_COUNTER)
#undef ZORO_PREPARE_CHANNEL_STATE
#undef ZORO_PREPARE_FLOAT
#undef ZORO_PREPARE_CONTROL
#undef ZORO_PREPARE_COUNTER

    transientHoldLength = transientHoldLengthFor(sampleRate);
    delayBufferSize = coefficients.maxDelaySamples + std::max(1, samplesPerBlock) + 2;
    for (auto& line : delayLines)
        line.assign((std::size_t)delayBufferSize, 0.0f);

    fastFormCache = {};
}

void CompressorChain::process(float* const* channels, int numChannels, int numSamples,
                              const ChainSettings& settings)
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    processWithoutRepair(channels, numChannels, numSamples, settings);
    if (hasNonFiniteState())
        resetNonFiniteState(settings);
}

void CompressorChain::processWithoutRepair(float* const* channels, int numChannels, int numSamples,
                                           const ChainSettings& settings)
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    const RateCoefficients& c = coefficients;
    const float fs = c.fs;
    const float a20 = c.smoothing;
    const ControlTargets targets = targetsFor(settings);
    const float releaseBaseMs = releaseBaseMsFor(targets);
    const int numCh = std::min(numChannels, kMaxChannels);

    float inPeak = 0.0f;
    float outPeak = 0.0f;

    for (int n = 0; n < numSamples; ++n)
    {
        // 1. Smoothing, 20 ms towards the block's targets.
#define ZORO_SMOOTH(name, initial, target) name = onePole(name, a20, targets.target);
        ZORO_CHAIN_SMOOTHED_CONTROLS(ZORO_SMOOTH)
#undef ZORO_SMOOTH

        // 2. Delay amount and read position.
        const int delay = delaySamplesFor(c, smoothedPunch);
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
            crossProduct = onePole(crossProduct, a20, g[1] * g[0]);
            leftPower = onePole(leftPower, a20, g[0] * g[0]);
            rightPower = onePole(rightPower, a20, g[1] * g[1]);
        }

        // 5. Adaptive sidechain corner from the envelopes before this sample's update.
        const float bassWeight = bassWeightOf(lowBandEnvelope, fullBandEnvelope);
        const float aHP = expf(highPassExponentOf(bassWeight, fs));

        // 6. Channel filters and the detector values.
        float det[kMaxChannels] = {0.0f, 0.0f};
        float lowMag = 0.0f;
        float D = 0.0f;
        float peak = 0.0f;
        for (int ch = 0; ch < numCh; ++ch)
        {
            const auto i = (std::size_t)ch;
            lowBandState[i] = onePole(lowBandState[i], c.lowBand, g[ch]);
            raiseMaximum(lowMag, magnitude(lowBandState[i]));

            sidechainHighPass[i] = highPassStep(sidechainHighPass[i], aHP, g[ch], sidechainPrevInput[i]);
            sidechainPrevInput[i] = g[ch];

            det[ch] = detectorValueOf(sidechainHighPass[i], g[ch]);
            raiseMaximum(D, det[ch]);
            raiseMaximum(peak, magnitude(g[ch]));
        }
        raiseMaximum(inPeak, peak);

        // 7. Envelopes.
        lowBandEnvelope = onePole(lowBandEnvelope, c.cornerEnvelope, lowMag);
        fullBandEnvelope = onePole(fullBandEnvelope, c.cornerEnvelope, peak);
        detectorAverage = onePole(detectorAverage, c.detectorAverage, D);
        detectorMeanSquare = onePole(detectorMeanSquare, c.detectorMeanSquare, D * D);
        fastEnvelope = onePole(fastEnvelope, c.fastEnvelope, D);
        slowEnvelope = onePole(slowEnvelope, c.slowEnvelope, D);

        // 8. Transient window.
        if (transientStarts(fastEnvelope, slowEnvelope, D) && transientHoldCounter < 1)
            transientHoldCounter = transientHoldLength;

        float transientProgress = 1.0f;
        bool transientActive = false;
        if (transientHoldCounter >= 1)
        {
            transientProgress = transientProgressOf((float)transientHoldCounter,
                                                    (float)std::max<std::int32_t>(1, transientHoldLength));
            --transientHoldCounter;
            transientActive = transientHoldCounter >= 1;
        }

        // 9. Compressor settings from the smoothed controls; Punch shapes the ratio in a transient window.
        const CompressorSettings<float> compressor = compressorSettingsFor(smoothedCompress);
        const bool punchShaping = punchShapesTransients(smoothedPunch) && transientActive;
        const float S = punchShaping ? punchedSlopeOf(compressor.ratio, transientProgress,
                                                      punchTransientAmountFor(smoothedPunch))
                                     : compressor.slope;
        const float makeupGain = targets.autoMakeup ? exp10f(compressor.makeupExponent) : 1.0f;

        // 10. Gain reduction (dB, positive) and instantaneous gain per channel, from the channel's own
        // detector value. A missing second channel keeps gain 1 and reduction 0.
        float GR[kMaxChannels] = {0.0f, 0.0f};
        float gain[kMaxChannels] = {1.0f, 1.0f};
        for (int ch = 0; ch < numCh; ++ch)
        {
            if (compressorActive(smoothedCompress))
                GR[ch] = gainReductionOf(log10f(maxOrFloor(det[ch], kLevelFloor)), S, compressor.threshold,
                                         compressor.kneeWidth);
            gain[ch] = exp10f(gainExponentOf(GR[ch]));
        }

        // 11. Crest of the detector value.
        const float crestRatio =
            crestRatioOf(detectorAverage, std::sqrt(meanSquareForCrest(detectorMeanSquare)));

        // 12. Stereo link from correlation, bass weight and crest.
        const float link =
            numCh >= 2 ? stereoLinkOf(crossProduct, std::sqrt(powerProductForLink(leftPower, rightPower)),
                                      bassWeight, crestRatio)
                       : 1.0f;

        // 13. Linked targets: towards the smaller gain (gain[1] only when it is the smaller).
        const float minGain = gain[1] < gain[0] ? gain[1] : gain[0];

        // 14. Attack and programme-dependent release.
        const float sustain = sustainOf(crestRatio);
        const float transientness = transientnessOf(crestRatio);
        for (int ch = 0; ch < numCh; ++ch)
        {
            const float target = linkedTargetOf(gain[ch], link, minGain);
            const float aRelease = expf(releaseExponentOf(releaseBaseMs, sustain, transientness, GR[ch], fs));
            auto& cg = channelGain[(std::size_t)ch];
            cg = onePole(cg, target < cg ? c.attack : aRelease, target);
        }

        // 15. Output stage.
        for (int ch = 0; ch < numCh; ++ch)
        {
            const auto i = (std::size_t)ch;
            const float gNow = channelGain[i];

            float wet = (dry[ch] * smoothedInputGain) * gNow;

            if (crushActive(smoothedCrush))
            {
                // Crush drives harder the more the compressor is already reducing gain, is eased at
                // transient onsets when Punch is above half, and above 70 % adds a dark hard clip.
                const CrushShape<float> shape = crushShapeFor(smoothedPunch);
                float depth =
                    crushDepthOf(log10f(maxOrFloor(gNow, kGainFloor)), shape.onset, shape.depthDenominator);
                depth = powf(depth, shape.exponent);
                depth = depth * shape.lowPunchBoost;
                if (punchShaping)
                    depth = depth *
                            crushTransientEaseOf(transientProgress, punchTransientAmountFor(smoothedPunch));
                const float amount = crushAmountOf(smoothedCrush, std::sqrt(crushRootArgumentOf(depth)));

                float sat = tanhf(saturationArgumentOf(wet, amount));
                if (crushHardOn(smoothedCrush))
                {
                    const float h = crushHardCeilingFor(smoothedCrush);
                    crushLowpass[i] = onePole(crushLowpass[i], c.crushLowpass, clampTo(sat, -h, h));
                    sat = crossfade(sat, crushLowpass[i], crushHardBlendFor(smoothedCrush));
                }
                wet = crossfade(wet, sat, amount);
            }

            const float pre = stagedGainOf(wet, makeupGain, smoothedTrimGain, smoothedOutputGain);
            const float y = dcBlockerStep(pre, dcPrevOutput[i], c.dcPole, dcState[i]);
            dcState[i] = y;
            dcPrevOutput[i] = pre;

            const float mixed = crossfade(dry[ch], y, smoothedMix);

            // Safety clipper: untouched up to the threshold, then onto a tanh curve reaching the ceiling.
            const float m = magnitude(mixed);
            const float clipTarget =
                m > c.clipThreshold ? clipperTargetOf(m, tanhf(clipperCurveArgumentOf(m, c)), c) : 1.0f;
            clipGain[i] =
                onePole(clipGain[i], clipTarget < clipGain[i] ? c.clipAttack : c.clipRelease, clipTarget);

            const float out = mixed * clipGain[i];
            channels[ch][n] = out;
            raiseMaximum(outPeak, magnitude(out));
        }

        // 16. Advance the shared delay position.
        if (delayBufferSize > 0)
            delayWriteIndex = (delayWriteIndex + 1) % delayBufferSize;
    }

    // Peak holds with a 300 ms decay per block.
    const float decay = peakHoldDecayFor(fs, numSamples);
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
            raiseMaximum(peak, magnitude(channels[ch][n]));

    const float decay = peakHoldDecayFor(coefficients.fs, numSamples);
    const float inputHeld = inputPeakHold * decay;
    inputPeakHold = peak > inputHeld ? peak : inputHeld;
    const float outputHeld = outputPeakHold * decay;
    outputPeakHold = peak > outputHeld ? peak : outputHeld;

    // An infinite input sample would otherwise hold the meters at infinity for ever.
    resetIfNonFinite(inputPeakHold, 0.0f);
    resetIfNonFinite(outputPeakHold, 0.0f);
}

bool CompressorChain::hasNonFiniteState() const
{
    // Branch-free: every member is tested, the answer is almost always no.
    std::uint32_t nonFinite = 0;
    const auto test = [&nonFinite](float member) { nonFinite |= exponentBits(member) == kExponentBits; };
#define ZORO_TEST_CHANNEL_STATE(name, value)                                                                 \
    test(name[0]);                                                                                           \
    test(name[1]);
#define ZORO_TEST_FLOAT(name, value, ...) test(name);
    ZORO_CHAIN_CHANNEL_STATE(ZORO_TEST_CHANNEL_STATE)
    ZORO_CHAIN_SHARED_STATE(ZORO_TEST_FLOAT)
    ZORO_CHAIN_SMOOTHED_CONTROLS(ZORO_TEST_FLOAT)
#undef ZORO_TEST_CHANNEL_STATE
#undef ZORO_TEST_FLOAT
    return nonFinite != 0;
}

bool CompressorChain::resetNonFiniteState(const ChainSettings& settings)
{
    const ControlTargets targets = targetsFor(settings);
    bool reset = false;

#define ZORO_REPAIR_CHANNEL_STATE(name, value)                                                               \
    for (float& member : name)                                                                               \
        reset |= resetIfNonFinite(member, value);
#define ZORO_REPAIR_FLOAT(name, value, ...) reset |= resetIfNonFinite(name, value);
#define ZORO_REPAIR_CONTROL(name, initial, target) reset |= resetIfNonFinite(name, targets.target);
    ZORO_CHAIN_CHANNEL_STATE(ZORO_REPAIR_CHANNEL_STATE)
    ZORO_CHAIN_SHARED_STATE(ZORO_REPAIR_FLOAT)
    ZORO_CHAIN_SMOOTHED_CONTROLS(ZORO_REPAIR_CONTROL)
#undef ZORO_REPAIR_CHANNEL_STATE
#undef ZORO_REPAIR_FLOAT
#undef ZORO_REPAIR_CONTROL

    for (auto& line : delayLines)
        if (!allFinite(line.data(), line.size()))
        {
            std::fill(line.begin(), line.end(), 0.0f);
            reset = true;
        }

    return reset;
}
} // namespace zoro
