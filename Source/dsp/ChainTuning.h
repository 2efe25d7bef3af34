#pragma once

// The compressor chain's tuning: every constant and coefficient of its steps, named once, for both forms
// of the chain, and (ChainFormulas.inl) every formula. The numbering follows the steps of one sample in
// CompressorChain::processWithoutRepair.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <math.h> // exp10f, a GNU extension of glibc

namespace zoro
{
// The parameter values of one block, in their own units (dB, 0 to 100, 0 or 1), in the order of the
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

namespace ChainTuning
{
// Time constants (seconds) and corners of the filters and envelopes.
constexpr float kSmoothingSeconds = 0.02f;          // every control, and the stereo statistics
constexpr float kAttackMilliseconds = 0.001f;       // per 2 fs: a 2 ms attack, see attackCoefficient
constexpr float kFastEnvelopeSeconds = 0.0015f;     // transient detector, fast side
constexpr float kSlowEnvelopeSeconds = 0.03f;       // transient detector, slow side
constexpr float kDetectorAverageSeconds = 0.008f;   // crest: average of D
constexpr float kDetectorMeanSquareSeconds = 0.09f; // crest: average of D^2
constexpr float kCornerEnvelopeSeconds = 0.06f;     // low-band and full-band envelopes
constexpr float kLowBandExponent = -753.98224f;     // -2 pi 120 Hz, per fs
constexpr float kMinusTwoPi = -6.28318530717958647692f;
constexpr float kClipAttackSeconds = 0.0002f;
constexpr float kClipReleaseSeconds = 0.05f;
constexpr float kCrushLowpassExponent = -75398.2265625f; // -2 pi 12 kHz, per fs
constexpr float kDcBlockerNumerator = 20.0f;             // pole at 1 - 20 / fs, a corner near 3.2 Hz
constexpr float kPeakHoldSeconds = -0.3f;                // meter decay, applied once per block

// Look-ahead delay and transient window lengths (seconds, computed in double).
constexpr double kMaxDelaySeconds = 0.005;
constexpr double kTransientHoldSeconds = 0.015;

// 4. and 12. Stereo statistics and link.
constexpr float kPowerProductFloor = 1.0e-9f;
constexpr float kLinkCorrelationLow = 0.35f, kLinkCorrelationHigh = 0.92f;
constexpr float kLinkBassLow = 0.55f, kLinkBassHigh = 1.0f;
constexpr float kLinkHalf = 0.5f;
constexpr float kLinkCrestStart = 1.35f, kLinkCrestRange = 2.2f, kLinkCrestWeight = 0.35f;
constexpr float kLinkMinimum = 0.22f, kLinkMaximum = 1.0f;

// 5. Adaptive sidechain corner.
constexpr float kEnvelopeFloor = 1.0e-6f;
constexpr float kBassRatioLow = 0.28f, kBassRatioRange = 0.62f;
constexpr float kCornerLowHz = 35.0f, kCornerRangeHz = 185.0f;

// 6. Detector value.
constexpr float kHighPassWeight = 0.75f, kDirectWeight = 0.25f;

// 8. Transient window.
constexpr float kTransientEnvelopeRatio = 1.25f;
constexpr float kTransientMinimumLevel = 0.01f;

// 9. Compressor settings.
constexpr float kRatioRange = 19.0f;        // 1:1 to 20:1
constexpr float kThresholdRangeDb = -36.0f; // 0 to -36 dB
constexpr float kKneeRangeDb = 12.0f;       // 12 dB to 0
constexpr float kPunchCentre = 0.5f;        // Punch shapes transients above half
constexpr float kPunchRatioEase = 0.75f, kPunchRatioFloor = 0.15f;
constexpr float kMakeupStartDb = -12.0f, kMakeupAmount = 0.85f;

// 10. Gain reduction.
constexpr float kCompressOn = 0.001f;
constexpr float kLevelFloor = 1.0e-10f;
constexpr float kSoftKneeMinimumDb = 0.05f;
constexpr float kKneeDenominatorFloor = 0.001f;

// 11. Crest.
constexpr float kCrestFloor = 1.0e-6f, kMeanSquareFloor = 1.0e-9f;

// 14. Programme-dependent release.
constexpr float kReleaseBaseMs = 240.0f, kReleaseBaseRangeMs = 150.0f;
constexpr float kSustainCrest = 1.55f, kSustainRange = 0.9f;
constexpr float kTransientCrest = 1.25f, kTransientRange = 1.8f;
constexpr float kReleaseSustainBoost = 0.9f, kReleaseTransientCut = 0.55f, kReleaseReductionDb = 12.0f;
constexpr float kReleaseMinimumMs = 35.0f, kReleaseMaximumMs = 420.0f;

// 15. Output stage: Crush.
constexpr float kCrushOn = 0.001f;
constexpr float kGainFloor = 1.0e-6f, kCrushReductionRangeDb = 24.0f;
constexpr float kCrushOnsetLow = 0.03f, kCrushOnsetRange = 0.29f;
constexpr float kCrushDepthFloor = 0.001f;
constexpr float kCrushExponentLow = 0.62f, kCrushExponentHigh = 1.28f;
constexpr float kCrushLowPunchBoost = 0.35f;
constexpr float kCrushTransientEase = 0.85f, kCrushTransientFloor = 0.05f;
constexpr float kCrushDrive = 10.0f, kCrushAsymmetry = 0.2f;
constexpr float kCrushHardStart = 0.7f, kCrushHardRange = 0.3f;
constexpr float kCrushHardCeilingHigh = 0.98f, kCrushHardCeilingRange = 0.36f;

// 15. Output stage: safety clipper (threshold and ceiling in dBFS).
constexpr float kClipThresholdDb = -1.6f, kClipCeilingDb = -0.8f;
constexpr float kClipMagnitudeFloor = 1.0e-6f;

// The input the chain takes (CompressorChain::kInputBound).
constexpr float kInputBound = 1.0e15f;

// Running maximum over non-negative values that a NaN never enters: start it at 0, then offer each value;
// a value replaces the maximum only when strictly larger.
[[gnu::always_inline]] inline void raiseMaximum(float& maximum, float value)
{
    if (value > maximum)
        maximum = value;
}

// Integer part of a non-negative double, limited so that absurd sample rates cannot overflow an int.
inline int truncateToInt(double value)
{
    if (!(value > 0.0))
        return 0;
    return value < 1.0e8 ? (int)value : 100000000;
}

// Longest look-ahead delay in samples: 5 ms, at least one sample.
inline int maxDelaySamplesFor(double sampleRate)
{
    return std::max(1, truncateToInt(std::ceil(sampleRate * kMaxDelaySeconds)));
}

// Length of a transient window in samples: 15 ms, at least one sample.
inline int transientHoldLengthFor(double sampleRate)
{
    return std::max(1, truncateToInt(sampleRate * kTransientHoldSeconds));
}

inline float decibelsToGain(float decibels)
{
    return exp10f(decibels / 20.0f);
}

// One-pole coefficient of a time constant in seconds.
inline float timeConstantCoefficient(float fs, float seconds)
{
    return expf(-1.0f / (fs * seconds));
}

// What the chain computes from its sample rate alone: the coefficients of its filters, envelopes and
// smoothers, the clipper's constants and the delay length. The same for every block at one rate.
struct RateCoefficients
{
    float fs = 0.0f;
    float smoothing = 0.0f; // 20 ms: controls and stereo statistics
    float attack = 0.0f;    // 2 ms
    float fastEnvelope = 0.0f, slowEnvelope = 0.0f;
    float detectorAverage = 0.0f, detectorMeanSquare = 0.0f;
    float cornerEnvelope = 0.0f;
    float lowBand = 0.0f; // 120 Hz one-pole
    float clipAttack = 0.0f, clipRelease = 0.0f;
    float crushLowpass = 0.0f; // 12 kHz one-pole
    float dcPole = 0.0f;
    float tanhOfOne = 0.0f;
    float clipThreshold = 0.0f, clipCeiling = 0.0f, clipWidth = 0.0f;
    int maxDelaySamples = 1;
    float maxDelay = 1.0f; // maxDelaySamples as a float
};

inline RateCoefficients coefficientsFor(double sampleRate)
{
    RateCoefficients c;
    const float fs = (float)sampleRate;
    c.fs = fs;
    c.smoothing = timeConstantCoefficient(fs, kSmoothingSeconds);
    c.attack = expf(-1.0f / ((fs + fs) * kAttackMilliseconds));
    c.fastEnvelope = timeConstantCoefficient(fs, kFastEnvelopeSeconds);
    c.slowEnvelope = timeConstantCoefficient(fs, kSlowEnvelopeSeconds);
    c.detectorAverage = timeConstantCoefficient(fs, kDetectorAverageSeconds);
    c.detectorMeanSquare = timeConstantCoefficient(fs, kDetectorMeanSquareSeconds);
    c.cornerEnvelope = timeConstantCoefficient(fs, kCornerEnvelopeSeconds);
    c.lowBand = expf(kLowBandExponent / fs);
    c.clipAttack = timeConstantCoefficient(fs, kClipAttackSeconds);
    c.clipRelease = timeConstantCoefficient(fs, kClipReleaseSeconds);
    c.crushLowpass = expf(kCrushLowpassExponent / fs);
    c.dcPole = 1.0f - kDcBlockerNumerator / fs;
    c.tanhOfOne = tanhf(1.0f);
    c.clipThreshold = exp10f(kClipThresholdDb / 20.0f);
    c.clipCeiling = exp10f(kClipCeilingDb / 20.0f);
    c.clipWidth = c.clipCeiling - c.clipThreshold;
    c.maxDelaySamples = maxDelaySamplesFor(sampleRate);
    c.maxDelay = (float)c.maxDelaySamples;
    return c;
}

// The targets of the seven smoothed controls, from one block's parameter values.
struct ControlTargets
{
    float inputGain = 1.0f, outputGain = 1.0f, compress = 0.0f, punch = 0.5f, crush = 0.0f, mix = 1.0f,
          trimGain = 1.0f;
    bool autoMakeup = true;
};

inline ControlTargets targetsFor(const ChainSettings& settings)
{
    ControlTargets t;
    t.inputGain = decibelsToGain(settings.inputGain);
    t.outputGain = decibelsToGain(settings.outputGain);
    t.trimGain = decibelsToGain(settings.autoTrim);
    t.compress = settings.compress / 100.0f;
    t.punch = settings.punch / 100.0f;
    t.crush = settings.crush / 100.0f;
    t.mix = settings.mix / 100.0f;
    t.autoMakeup = settings.autoMakeup >= 0.5f;
    return t;
}

// 14. Release base from the block's unsmoothed compress amount: 240 ms at 0 down to 90 ms at 1.
inline float releaseBaseMsFor(const ControlTargets& targets)
{
    return kReleaseBaseMs - kReleaseBaseRangeMs * targets.compress;
}

// Peak-hold decay over a block: the meters' 300 ms time constant.
inline float peakHoldDecayFor(float fs, int numSamples)
{
    return expf((float)numSamples / (fs * kPeakHoldSeconds));
}

// 2. Look-ahead delay in samples for a smoothed Punch: maxDelay p rounded half away from zero, limited to
// 0..maxDelaySamples (a NaN gives 0).
inline int delaySamplesFor(const RateCoefficients& c, float smoothedPunch)
{
    const float rounded = std::round(c.maxDelay * smoothedPunch);
    if (rounded > c.maxDelay)
        return c.maxDelaySamples;
    return rounded > 0.0f ? (int)rounded : 0;
}

// 9. What follows from the smoothed compress amount alone (a float, or a vector of one per sample).
template<class T>
struct CompressorSettings
{
    T ratio;          // R, 1 to 20
    T threshold;      // T, 0 to -36 dB
    T kneeWidth;      // W, 12 dB to 0
    T slope;          // 1 - 1 / R, outside a punch window
    T makeupExponent; // the makeup gain is 10 raised to this (when Auto Makeup is on)
};

// 15. Crush: what follows from the smoothed Punch alone.
template<class T>
struct CrushShape
{
    T onset;            // fraction of 24 dB of reduction below which Crush does nothing
    T depthDenominator; // max(1 - onset, 0.001)
    T exponent;         // of the depth curve
    T lowPunchBoost;    // of the depth, strongest at Punch 0
};

} // namespace ChainTuning

// The formulas for floats: the reference form's. The fast form compiles the same file once more for its
// vectors, per instruction set.
namespace ChainFormulas
{
#include "dsp/ChainFormulas.inl"
} // namespace ChainFormulas
} // namespace zoro
