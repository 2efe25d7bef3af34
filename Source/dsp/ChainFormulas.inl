// The formulas of the compressor chain's steps, written once as templates over the value type: float for
// the reference form, which runs them sample by sample (ChainTuning.h includes this file into
// zoro::ChainFormulas), and a vector of floats for the fast form, which runs them over many samples or
// channels at once (FastChainSteps.inl includes it once more per instruction set, so that the formulas
// compile for that set's vectors). Vectors take the same IEEE operations lane by lane in the same order
// (the build never fuses a multiply and an add), so both forms compute the same bits from the same
// inputs. The transcendental functions stay outside the formulas: each form brings its own (the C
// library in the reference, the vectorised functions of LaneMath.inl in the fast form). Constants and
// coefficients are ChainTuning.h's. The numbering follows the steps of one sample in
// CompressorChain::processWithoutRepair.
using namespace ::zoro::ChainTuning;

// clamp(v, lo, hi): hi when v > hi, else lo when v < lo, else v (so a NaN passes through).
template<class T, class Bound>
[[gnu::always_inline]] inline T clampTo(T v, Bound lo, Bound hi)
{
    return v > hi ? hi : (v < lo ? lo : v);
}

// clamp(v, lo, hi) for lo <= hi, with the same results as clampTo (a NaN passes through), in the form that
// compiles to one minimum and one maximum instruction.
template<class T, class Bound>
[[gnu::always_inline]] inline T clampOrdered(T v, Bound lo, Bound hi)
{
    const T belowHi = hi < v ? hi : v;
    return lo > belowHi ? lo : belowHi;
}

// max(v, floor) that never yields a NaN: the floor when v is NaN.
template<class T, class Floor>
[[gnu::always_inline]] inline T maxOrFloor(T v, Floor floor)
{
    return v > floor ? v : floor;
}

// std::max(v, floor) and std::min(v, ceiling), which pass a NaN v through.
template<class T, class Floor>
[[gnu::always_inline]] inline T maxOrNaN(T v, Floor floor)
{
    return v < floor ? floor : v;
}

template<class T, class Ceiling>
[[gnu::always_inline]] inline T minOrNaN(T v, Ceiling ceiling)
{
    return ceiling < v ? ceiling : v;
}

// |v|: the sign bit cleared, as fabsf does.
[[gnu::always_inline]] inline float magnitude(float v)
{
    return std::fabs(v);
}
template<class T>
[[gnu::always_inline]] inline T magnitude(T v)
{
    using Bits = decltype(v < v);
    return (T)((Bits)v & 0x7fffffff);
}

// A one-pole step y <- a y + (1 - a) x, in that product order.
template<class T, class Coefficient>
[[gnu::always_inline]] inline T onePole(T y, Coefficient a, T x)
{
    return a * y + (1.0f - a) * x;
}

// 3. The input as the chain takes it: a NaN or infinity (from a misbehaving plug-in earlier in the host's
// chain) counts as silence, so that it cannot spread through the filters and the stereo statistics into
// the rest of the block and the other channel; finite input beyond any real signal is limited to
// +-kInputBound, where no square or product of the chain overflows. Within the bound, x itself.
template<class T>
[[gnu::always_inline]] inline T boundedInput(T x)
{
    return magnitude(x) <= 3.40282347e38f ? clampOrdered(x, -kInputBound, kInputBound) : 0.0f;
}

// 5. Bass weight 0..1: the low-band envelope's share of the full-band one, 0.28 to 0.90 mapped onto 0..1.
template<class T>
[[gnu::always_inline]] inline T bassWeightOf(T lowBandEnvelope, T fullBandEnvelope)
{
    const T bassRatio = lowBandEnvelope / maxOrFloor(fullBandEnvelope, kEnvelopeFloor);
    return clampOrdered((bassRatio - kBassRatioLow) / kBassRatioRange, 0.0f, 1.0f);
}

// 5. The sidechain high-pass coefficient is e raised to this: a corner from 35 to 220 Hz.
template<class T>
[[gnu::always_inline]] inline T highPassExponentOf(T bassWeight, float fs)
{
    const T corner = kCornerLowHz + kCornerRangeHz * bassWeight;
    return corner * kMinusTwoPi / fs;
}

// 6. The sidechain high-pass, one step: y <- aHP ((g + y) - previous g).
template<class T, class Coefficient>
[[gnu::always_inline]] inline T highPassStep(T y, Coefficient aHP, T g, T previousG)
{
    return aHP * ((g + y) - previousG);
}

// 6. A channel's detector value from its high-passed and direct detector input.
template<class T>
[[gnu::always_inline]] inline T detectorValueOf(T highPassed, T g)
{
    return kHighPassWeight * magnitude(highPassed) + kDirectWeight * magnitude(g);
}

// 8. Whether a transient window opens at this sample (when none is running).
template<class T>
[[gnu::always_inline]] inline auto transientStarts(T fastEnvelope, T slowEnvelope, T D)
{
    return (fastEnvelope > kTransientEnvelopeRatio * slowEnvelope) & (D > kTransientMinimumLevel);
}

// 8. How far a transient window has run at a sample that counts `counter` samples left, before its
// decrement: 0 at the window's first sample, rising towards 1.
template<class T>
[[gnu::always_inline]] inline T transientProgressOf(T counter, T length)
{
    return 1.0f - counter / length;
}

template<class T>
[[gnu::always_inline]] inline CompressorSettings<T> compressorSettingsFor(T smoothedCompress)
{
    CompressorSettings<T> s;
    s.ratio = 1.0f + kRatioRange * smoothedCompress;
    s.threshold = kThresholdRangeDb * smoothedCompress;
    s.kneeWidth = maxOrNaN(kKneeRangeDb - kKneeRangeDb * smoothedCompress, 0.0f);
    s.slope = 1.0f - 1.0f / s.ratio;
    s.makeupExponent =
        ((1.0f - 1.0f / s.ratio) * maxOrFloor(kMakeupStartDb - s.threshold, 0.0f)) * kMakeupAmount / 20.0f;
    return s;
}

// 10. Whether the compressor reduces any gain at all.
template<class T>
[[gnu::always_inline]] inline auto compressorActive(T smoothedCompress)
{
    return smoothedCompress > kCompressOn;
}

// 9. and 15. How much Punch eases the ratio and Crush inside a transient window: 0 at half Punch and
// below, 1 at full Punch; only above half does Punch shape transients at all.
template<class T>
[[gnu::always_inline]] inline T punchTransientAmountFor(T smoothedPunch)
{
    return clampOrdered(2.0f * (smoothedPunch - kPunchCentre), 0.0f, 1.0f);
}

template<class T>
[[gnu::always_inline]] inline auto punchShapesTransients(T smoothedPunch)
{
    return smoothedPunch > kPunchCentre;
}

// 9. The slope 1 - 1 / Reff inside a transient window, where Punch lowers the ratio at the window's onset
// and returns it over the window.
template<class T, class Ratio, class Amount>
[[gnu::always_inline]] inline T punchedSlopeOf(Ratio ratio, T transientProgress, Amount transientAmount)
{
    const T ease = clampOrdered(1.0f - kPunchRatioEase * (1.0f - transientProgress) * transientAmount,
                                kPunchRatioFloor, 1.0f);
    const T effectiveRatio = 1.0f + (ratio - 1.0f) * ease;
    return 1.0f - 1.0f / effectiveRatio;
}

// 10. Gain reduction (dB, positive) of an active compressor for a channel whose detector level is
// log10(max(det, 1e-10)): soft knee while the knee is wider than 0.05 dB, hard knee below.
template<class T, class Slope, class Threshold, class Knee>
[[gnu::always_inline]] inline T gainReductionOf(T level, Slope slope, Threshold threshold, Knee kneeWidth)
{
    const T over = 20.0f * level - threshold;
    const auto kneeOver = over + kneeWidth / 2.0f;
    const T inKnee = slope * (kneeOver * kneeOver) / (2.0f * maxOrNaN(kneeWidth, kKneeDenominatorFloor));
    const T soft = over > kneeWidth / 2.0f ? slope * over : (over <= -kneeWidth / 2.0f ? 0.0f : inKnee);
    const T hard = over > 0.0f ? slope * over : 0.0f;
    return kneeWidth > kSoftKneeMinimumDb ? soft : hard;
}

// 10. The level (dB) at and below which gainReductionOf gives 0: the knee's start, or the threshold with a
// hard knee.
template<class T>
[[gnu::always_inline]] inline T reductionStartDbOf(const CompressorSettings<T>& s)
{
    return s.kneeWidth > kSoftKneeMinimumDb ? s.threshold - s.kneeWidth / 2.0f : s.threshold;
}

// 10. The channel's instantaneous gain is 10 raised to this.
template<class T>
[[gnu::always_inline]] inline T gainExponentOf(T reduction)
{
    return reduction / -20.0f;
}

// 11. Crest of the detector value from its average and the square root of max(mean square, 1e-9): about
// 0.9 for a steady tone, above 1 for a fresh transient.
template<class T>
[[gnu::always_inline]] inline T crestRatioOf(T detectorAverage, T rootMeanSquare)
{
    return maxOrFloor(detectorAverage, kCrestFloor) / maxOrFloor(rootMeanSquare, kCrestFloor);
}

template<class T>
[[gnu::always_inline]] inline T meanSquareForCrest(T detectorMeanSquare)
{
    return maxOrFloor(detectorMeanSquare, kMeanSquareFloor);
}

// 12. Stereo link from the correlation |crossProduct| / sqrt(max(leftPower rightPower, 1e-9)), the bass
// weight and the crest: 0.96 for correlated, bass-heavy, steady programme, down to 0.22.
template<class T>
[[gnu::always_inline]] inline T powerProductForLink(T leftPower, T rightPower)
{
    return maxOrFloor(leftPower * rightPower, kPowerProductFloor);
}

template<class T>
[[gnu::always_inline]] inline T stereoLinkOf(T crossProduct, T rootPowerProduct, T bassWeight, T crestRatio)
{
    const T corr = minOrNaN(magnitude(crossProduct) / rootPowerProduct, 1.0f);
    const T link =
        kLinkHalf * (kLinkCorrelationLow + (kLinkCorrelationHigh - kLinkCorrelationLow) * corr) +
        kLinkHalf * (kLinkBassLow + (kLinkBassHigh - kLinkBassLow) * bassWeight) -
        kLinkCrestWeight * clampOrdered((crestRatio - kLinkCrestStart) / kLinkCrestRange, 0.0f, 1.0f);
    return clampOrdered(link, kLinkMinimum, kLinkMaximum);
}

// 13. A channel's target gain, linked towards the smaller gain of the two.
template<class T>
[[gnu::always_inline]] inline T linkedTargetOf(T gain, T link, T minGain)
{
    return gain * (1.0f - link) + link * minGain;
}

// 14. Sustain and transientness from the crest: release is slower for steady, heavily compressed material
// (up to 1.9 times the base) and faster after transients (down to 0.45 times).
template<class T>
[[gnu::always_inline]] inline T sustainOf(T crestRatio)
{
    return clampOrdered((kSustainCrest - crestRatio) / kSustainRange, 0.0f, 1.0f);
}

template<class T>
[[gnu::always_inline]] inline T transientnessOf(T crestRatio)
{
    return clampOrdered((crestRatio - kTransientCrest) / kTransientRange, 0.0f, 1.0f);
}

// 14. The release coefficient is e raised to this.
template<class T>
[[gnu::always_inline]] inline T releaseExponentOf(float releaseBaseMs, T sustain, T transientness,
                                                  T reduction, float fs)
{
    T releaseMs =
        releaseBaseMs *
        (1.0f + kReleaseSustainBoost * sustain * clampOrdered(reduction / kReleaseReductionDb, 0.0f, 1.0f) -
         kReleaseTransientCut * transientness);
    releaseMs = clampOrdered(releaseMs, kReleaseMinimumMs, kReleaseMaximumMs);
    return -1.0f / ((releaseMs * fs) * 0.001f);
}

// 15. Whether Crush is on at all.
template<class T>
[[gnu::always_inline]] inline auto crushActive(T smoothedCrush)
{
    return smoothedCrush > kCrushOn;
}

template<class T>
[[gnu::always_inline]] inline CrushShape<T> crushShapeFor(T smoothedPunch)
{
    CrushShape<T> s;
    s.onset = kCrushOnsetLow + kCrushOnsetRange * smoothedPunch;
    s.depthDenominator = maxOrFloor(1.0f - s.onset, kCrushDepthFloor);
    s.exponent = kCrushExponentLow + (kCrushExponentHigh - kCrushExponentLow) * smoothedPunch;
    s.lowPunchBoost = 1.0f + kCrushLowPunchBoost * (1.0f - smoothedPunch);
    return s;
}

// 15. Crush depth before its curve: the channel's present reduction (from log10(max(g, 1e-6))) as a
// fraction of 24 dB, beyond the onset.
template<class T, class Shape>
[[gnu::always_inline]] inline T crushDepthOf(T gainLevel, Shape onset, Shape depthDenominator)
{
    const T reductionShare = clampOrdered(-20.0f * gainLevel / kCrushReductionRangeDb, 0.0f, 1.0f);
    return clampOrdered((reductionShare - onset) / depthDenominator, 0.0f, 1.0f);
}

// 15. Inside a transient window with Punch above half, Crush is eased at the window's onset.
template<class T, class Amount>
[[gnu::always_inline]] inline T crushTransientEaseOf(T transientProgress, Amount transientAmount)
{
    return clampOrdered(1.0f - kCrushTransientEase * (1.0f - transientProgress) * transientAmount,
                        kCrushTransientFloor, 1.0f);
}

// 15. Crush amount 0..1 from the smoothed Crush and the square root of the eased curve's depth, clamped
// to 0..1 (see crushRootArgumentOf).
template<class T>
[[gnu::always_inline]] inline T crushRootArgumentOf(T depth)
{
    return clampOrdered(depth, 0.0f, 1.0f);
}

template<class T, class Crush>
[[gnu::always_inline]] inline T crushAmountOf(Crush smoothedCrush, T rootDepth)
{
    return clampOrdered(smoothedCrush * rootDepth, 0.0f, 1.0f);
}

// 15. The saturation's argument: drive, and an even-order term that makes the curve asymmetric.
template<class T>
[[gnu::always_inline]] inline T saturationArgumentOf(T wet, T amount)
{
    const T u = wet * (1.0f + kCrushDrive * amount);
    return u + (kCrushAsymmetry * amount * u) * u;
}

// 15. Above 70 % Crush: the ceiling of the hard clip and the share of its low-passed signal.
template<class T>
[[gnu::always_inline]] inline auto crushHardOn(T smoothedCrush)
{
    return smoothedCrush > kCrushHardStart;
}

template<class T>
[[gnu::always_inline]] inline T crushHardCeilingFor(T smoothedCrush)
{
    return kCrushHardCeilingHigh - kCrushHardCeilingRange * smoothedCrush;
}

template<class T>
[[gnu::always_inline]] inline T crushHardBlendFor(T smoothedCrush)
{
    return clampOrdered((smoothedCrush - kCrushHardStart) / kCrushHardRange, 0.0f, 1.0f);
}

// a (1 - m) + m b: the Crush blends and the dry/wet mix.
template<class T, class Mix>
[[gnu::always_inline]] inline T crossfade(T a, T b, Mix amountOfB)
{
    return a * (1.0f - amountOfB) + amountOfB * b;
}

// 15. Gain staging and the DC blocker (the dry/wet mix is a crossfade).
template<class T, class Gain>
[[gnu::always_inline]] inline T stagedGainOf(T wet, Gain makeupGain, Gain trimGain, Gain outputGain)
{
    return ((makeupGain * wet) * trimGain) * outputGain;
}

template<class T, class Pole>
[[gnu::always_inline]] inline T dcBlockerStep(T pre, T previousPre, Pole dcPole, T previousOutput)
{
    return (pre - previousPre) + dcPole * previousOutput;
}

// 15. The safety clipper's target gain for a magnitude m above its threshold, from
// tanh(clipperCurveArgumentOf(m)): the magnitude onto a tanh curve that reaches the ceiling at m = Cc.
template<class T>
[[gnu::always_inline]] inline T clipperCurveArgumentOf(T m, const RateCoefficients& c)
{
    return clampOrdered((m - c.clipThreshold) / c.clipWidth, 0.0f, 1.0f);
}

template<class T>
[[gnu::always_inline]] inline T clipperTargetOf(T m, T tanhOfArgument, const RateCoefficients& c)
{
    return (tanhOfArgument * c.clipWidth / c.tanhOfOne + c.clipThreshold) /
           maxOrFloor(m, kClipMagnitudeFloor);
}
