// The fast form of the compressor chain, written once over the lane types of Lanes.inl and compiled once
// per instruction set (ForEachInstructionSet.inl): the reference's steps and formulas (ChainTuning.h) on
// the same operands in the same order, computed faster.
//
// - The block runs in chunks of up to kChunkSize samples. Each step runs over the whole chunk before the
//   next one: the steps without feedback (the sidechain corner, the gain computer, the link, the release
//   coefficients, Crush's curve) as batches over many samples and both channels at once, the cheap
//   one-pole recursions sample by sample, with both channels in one register and the recursions that do
//   not depend on each other side by side in one loop.
// - The transcendental functions come from LaneMath.inl: correctly rounded (but for rare last-bit
//   differences) wherever a value becomes a filter coefficient or feeds Crush and the clipper, in float
//   precision (about 1 ulp) for the gain computer's level and gain, whose error reaches the output at
//   the same relative size.
// - What follows from the sample rate, the block's settings or settled controls alone is kept from block
//   to block (CompressorChain::coefficients and fastFormCache). Once every smoothed control has reached
//   its fixed point (its next smoothing step gives the same float), a chunk reads one set of controls.
// - The state lives in registers for the whole block.
// Every other float operation is the reference's, so the results agree with it to within the
// differences of the transcendental functions.
#include "dsp/LaneMath.inl"

// The formulas, compiled for this instruction set's vectors.
namespace ChainFormulas
{
#include "dsp/ChainFormulas.inl"
} // namespace ChainFormulas

namespace FastChain
{
using namespace ::zoro::ChainTuning;
using namespace ChainFormulas;
using Cache = CompressorChain::FastFormCache;
using SettledControls = Cache::SettledControls;

constexpr int kChunkSize = 64; // a multiple of every build's float lanes
static_assert(kChunkSize % kFloatLanes == 0);

// Pair lanes: channel 0 in lane 0, channel 1 in lane 1.
[[gnu::always_inline]] inline Pair pairOf(float channel0, float channel1)
{
    return Pair{channel0, channel1, 0.0f, 0.0f};
}

// The running maximum of ChainTuning::raiseMaximum, per lane: a value replaces it only when larger.
template<class T>
[[gnu::always_inline]] inline T raised(T maximum, T value)
{
    return value > maximum ? value : maximum;
}

// A Pair in the low lanes of a full vector and back, for a transcendental function of LaneMath.
[[gnu::always_inline]] inline Floats widened(Pair v)
{
    Floats wide{};
    std::memcpy(&wide, &v, sizeof(v));
    return wide;
}
[[gnu::always_inline]] inline Pair narrowed(Floats v)
{
    Pair pair;
    std::memcpy(&pair, &v, sizeof(pair));
    return pair;
}

// Whether two objects made of floats hold the same bits (a NaN equals itself; 0 and -0 differ).
template<class T>
[[gnu::always_inline]] inline bool sameBits(const T& a, const T& b)
{
    static_assert(sizeof(T) % sizeof(std::uint32_t) == 0);
    std::uint32_t wordsA[sizeof(T) / sizeof(std::uint32_t)], wordsB[sizeof(T) / sizeof(std::uint32_t)];
    std::memcpy(wordsA, &a, sizeof(T));
    std::memcpy(wordsB, &b, sizeof(T));
    std::uint32_t difference = 0;
    for (std::size_t i = 0; i < sizeof(T) / sizeof(std::uint32_t); ++i)
        difference |= wordsA[i] ^ wordsB[i];
    return difference == 0;
}

// The state, in registers for the block: loaded from and stored to the chain by the lists of
// ChainState.h.
struct Registers
{
#define ZORO_CHANNEL_REGISTER(name, value) Pair name{};
#define ZORO_CONTROL_REGISTER(name, initial, target) float name = initial;
#define ZORO_COUNTER_REGISTER(name, value) std::int32_t name = value;
    ZORO_CHAIN_CHANNEL_STATE(ZORO_CHANNEL_REGISTER)
    ZORO_CHAIN_SMOOTHED_CONTROLS(ZORO_CONTROL_REGISTER)
    ZORO_CHAIN_COUNTERS(ZORO_COUNTER_REGISTER)
#undef ZORO_CHANNEL_REGISTER
#undef ZORO_CONTROL_REGISTER
#undef ZORO_COUNTER_REGISTER
    // The shared state, grouped into the registers that ZORO_CHAIN_SHARED_STATE names.
    Pair cornerEnvelopes{}, detectorEnvelopes{}, stereoStatistics{}, peakHolds{};

    // The block's input and output peaks, in lane 1 and lanes 0 and 1.
    Pair inputPeaks{}, outputPeaks{};
};

[[gnu::always_inline]] inline Registers loadState(const CompressorChain& chain)
{
    Registers r;
#define ZORO_LOAD_CHANNEL(name, value) r.name = pairOf(chain.name[0], chain.name[1]);
#define ZORO_LOAD_SHARED(name, value, group, lane) r.group[lane] = chain.name;
#define ZORO_LOAD_CONTROL(name, initial, target) r.name = chain.name;
#define ZORO_LOAD_COUNTER(name, value) r.name = chain.name;
    ZORO_CHAIN_CHANNEL_STATE(ZORO_LOAD_CHANNEL)
    ZORO_CHAIN_SHARED_STATE(ZORO_LOAD_SHARED)
    ZORO_CHAIN_SMOOTHED_CONTROLS(ZORO_LOAD_CONTROL)
    ZORO_CHAIN_COUNTERS(ZORO_LOAD_COUNTER)
#undef ZORO_LOAD_CHANNEL
#undef ZORO_LOAD_SHARED
#undef ZORO_LOAD_CONTROL
#undef ZORO_LOAD_COUNTER
    return r;
}

// A mono block leaves channel 1's state as it was, as the reference does.
template<bool stereo>
[[gnu::always_inline]] inline void storeState(const Registers& r, CompressorChain& chain)
{
#define ZORO_STORE_CHANNEL(name, value)                                                                      \
    chain.name[0] = r.name[0];                                                                               \
    if (stereo)                                                                                              \
        chain.name[1] = r.name[1];
#define ZORO_STORE_SHARED(name, value, group, lane) chain.name = r.group[lane];
#define ZORO_STORE_CONTROL(name, initial, target) chain.name = r.name;
#define ZORO_STORE_COUNTER(name, value) chain.name = r.name;
    ZORO_CHAIN_CHANNEL_STATE(ZORO_STORE_CHANNEL)
    ZORO_CHAIN_SHARED_STATE(ZORO_STORE_SHARED)
    ZORO_CHAIN_SMOOTHED_CONTROLS(ZORO_STORE_CONTROL)
    ZORO_CHAIN_COUNTERS(ZORO_STORE_COUNTER)
#undef ZORO_STORE_CHANNEL
#undef ZORO_STORE_SHARED
#undef ZORO_STORE_CONTROL
#undef ZORO_STORE_COUNTER
}

// What the block's steps share: the chain and copies of what they read from it (copies, so that the
// output and delay-line stores, which may point anywhere, do not make the compiler read them again).
struct Block
{
    CompressorChain& chain;
    float* const* channels;
    RateCoefficients c;
    ControlTargets targets;
    float releaseBaseMs;
    std::int32_t transientHoldLength;
};

// The per-sample values that one step hands to the next within a chunk, for sample i of the chunk. Values
// per channel are arrays of pairs (Lanes.inl: loadPair), which the sample-by-sample steps read and write
// with one instruction and the batches take as they come, per lane. The steps fill them up to `length`,
// and the sample-by-sample steps pad the rest of the last vector (up to `padded`) with zeros, so that the
// batches read only defined lanes.
struct Chunk
{
    int start = 0;         // first sample in the block
    int length = 0;        // samples
    int padded = 0;        // length rounded up to whole vectors
    bool shaping = false;  // Punch shapes transients somewhere in the chunk: slope and crushEase are filled
    bool crushing = false; // Crush is on somewhere in the chunk

    alignas(64) float x[2][kChunkSize];                // 3. the input as the chain takes it, per channel
    alignas(64) float dry[2][kChunkSize];              // 3. delayed dry input, per channel
    alignas(64) float gPairs[2 * kChunkSize];          // 3. detector input
    alignas(64) float dryPairs[2 * kChunkSize];        // 3. delayed dry input
    alignas(64) float statisticsQuads[4 * kChunkSize]; // 4. cross product, left and right power
    alignas(64) float cornerPairs[2 * kChunkSize];     // 5. low- and full-band envelope before the update
    alignas(64) float bassWeight[kChunkSize], highPassCoefficient[kChunkSize]; // 5.
    alignas(64) float detPairs[2 * kChunkSize];                                // 6.
    alignas(64) float D[kChunkSize];                                           // 6.
    alignas(64) float envelopeQuads[4 * kChunkSize];    // 7. mean square, average, fast and slow envelope
    alignas(64) std::int32_t windowCounter[kChunkSize]; // 8. counter of the window, before its decrement
    alignas(64) float slope[kChunkSize], crushEase[kChunkSize];                         // 9. where shaping
    alignas(64) float reductionPairs[2 * kChunkSize], gainPairs[2 * kChunkSize];        // 10.
    alignas(64) float targetPairs[2 * kChunkSize], releasePairs[2 * kChunkSize];        // 13. and 14.
    alignas(64) float channelGainPairs[2 * kChunkSize], wetPairs[2 * kChunkSize];       // 15. with Crush
    alignas(64) float crushAmountPairs[2 * kChunkSize], saturatedPairs[2 * kChunkSize]; // 15. with Crush
    alignas(64) float mixedPairs[2 * kChunkSize];                                       // 15.

    // 1. While the controls glide: the smoothed controls of each sample and what follows from them (in a
    // settled chunk the cache's SettledControls hold them for every sample).
    alignas(64) float smoothed[7][kChunkSize]; // in the order of ZORO_CHAIN_SMOOTHED_CONTROLS
    alignas(64) float ratio[kChunkSize], threshold[kChunkSize], kneeWidth[kChunkSize];
    alignas(64) float nominalSlope[kChunkSize], makeupGain[kChunkSize], transientAmount[kChunkSize];
    alignas(64) float crushOnset[kChunkSize], crushDepthDenominator[kChunkSize];
    alignas(64) float crushExponent[kChunkSize], crushLowPunchBoost[kChunkSize];
    alignas(64) float crushHardCeiling[kChunkSize], crushHardBlend[kChunkSize];
    alignas(64) std::int32_t compressorActive[kChunkSize], shapesTransients[kChunkSize];
    alignas(64) std::int32_t crushOn[kChunkSize], crushHard[kChunkSize], delay[kChunkSize];
};

// Indices of the smoothed controls in Chunk::smoothed and SettledControls::smoothed.
enum ControlIndex
{
    inputGainControl,
    outputGainControl,
    compressControl,
    punchControl,
    crushControl,
    mixControl,
    trimGainControl
};

// A control (or what follows from it) at sample i: the settled value, or the gliding chunk's array.
template<bool settled>
[[gnu::always_inline]] inline float at(const float* gliding, float settledValue, int i)
{
    if constexpr (settled)
        return settledValue;
    else
        return gliding[i];
}
template<bool settled>
[[gnu::always_inline]] inline Floats vectorAt(const float* gliding, float settledValue, int i)
{
    if constexpr (settled)
        return splat(settledValue);
    else
        return loadFloats(gliding + i);
}
template<bool settled>
[[gnu::always_inline]] inline Ints maskAt(const std::int32_t* gliding, bool settledValue, int i)
{
    if constexpr (settled)
        return Ints{} - (std::int32_t)settledValue;
    else
    {
        Ints v;
        std::memcpy(&v, gliding + i, sizeof(v));
        return v != 0;
    }
}

// Zeros after the chunk's last sample, up to the end of its last vector.
[[gnu::always_inline]] inline void padTail(float* values, const Chunk& k)
{
    for (int i = k.length; i < k.padded; ++i)
        values[i] = 0.0f;
}
[[gnu::always_inline]] inline void padPairsTail(float* pairs, const Chunk& k)
{
    for (int i = 2 * k.length; i < 2 * k.padded; ++i)
        pairs[i] = 0.0f;
}
[[gnu::always_inline]] inline void padQuadsTail(float* quads, const Chunk& k)
{
    for (int i = 4 * k.length; i < 4 * k.padded; ++i)
        quads[i] = 0.0f;
}

// The smoothed controls in the order of ControlIndex.
[[gnu::always_inline]] inline std::array<float, 7> smoothedControlsOf(const Registers& r)
{
#define ZORO_CONTROL_VALUE(name, initial, target) r.name,
    return {ZORO_CHAIN_SMOOTHED_CONTROLS(ZORO_CONTROL_VALUE)};
#undef ZORO_CONTROL_VALUE
}

// The settings that follow from settled controls alone.
[[gnu::always_inline]] inline SettledControls settledControlsFor(const Registers& r, const Block& b)
{
    SettledControls s;
    s.smoothed = smoothedControlsOf(r);
    s.autoMakeup = b.targets.autoMakeup;
    s.compressor = compressorSettingsFor(r.smoothedCompress);
    s.compressorActive = compressorActive(r.smoothedCompress);
    // The detector values that surely lie below the reduction's start: 10^(start / 20), less a margin far
    // beyond the error of the float-precision log10 that the reduction takes; all of them, when off.
    s.reductionStartLevel =
        s.compressorActive
            ? LaneMath::exp10(splat(reductionStartDbOf(s.compressor) / 20.0f))[0] * (1.0f - 1.0e-5f)
            : __builtin_inff();
    s.makeupGain = b.targets.autoMakeup ? LaneMath::exp10(splat(s.compressor.makeupExponent))[0] : 1.0f;
    s.delay = delaySamplesFor(b.c, r.smoothedPunch);
    s.shapesTransients = punchShapesTransients(r.smoothedPunch);
    s.transientAmount = punchTransientAmountFor(r.smoothedPunch);
    s.crushShape = crushShapeFor(r.smoothedPunch);
    s.crushOn = crushActive(r.smoothedCrush);
    s.crushHard = crushHardOn(r.smoothedCrush);
    s.crushHardCeiling = crushHardCeilingFor(r.smoothedCrush);
    s.crushHardBlend = crushHardBlendFor(r.smoothedCrush);
    return s;
}

// Whether every smoothed control has reached its fixed point: its next smoothing step leaves it as it is.
[[gnu::always_inline]] inline bool controlsSettled(const Registers& r, const Block& b)
{
    bool settled = true;
#define ZORO_SETTLED(name, initial, target)                                                                  \
    {                                                                                                        \
        const float next = onePole(r.name, b.c.smoothing, b.targets.target);                                 \
        settled &= sameBits(r.name, next);                                                                   \
    }
    ZORO_CHAIN_SMOOTHED_CONTROLS(ZORO_SETTLED)
#undef ZORO_SETTLED
    return settled;
}

// 1. Smoothing, sample by sample, and what follows from the controls of each sample, in batches.
[[gnu::always_inline]] inline void smoothControls(Chunk& k, Registers& r, const Block& b)
{
    for (int i = 0; i < k.length; ++i)
    {
        int control = 0;
#define ZORO_SMOOTH(name, initial, target)                                                                   \
    r.name = onePole(r.name, b.c.smoothing, b.targets.target);                                               \
    k.smoothed[control++][i] = r.name;
        ZORO_CHAIN_SMOOTHED_CONTROLS(ZORO_SMOOTH)
#undef ZORO_SMOOTH
        k.delay[i] = delaySamplesFor(b.c, r.smoothedPunch);
    }
    for (auto& control : k.smoothed)
        padTail(control, k);

    Ints shapes{}, crushing{};
    for (int i = 0; i < k.padded; i += kFloatLanes)
    {
        const auto store = [i](auto* destination, auto value)
        { std::memcpy(destination + i, &value, sizeof(value)); };
        const Floats compress = loadFloats(k.smoothed[compressControl] + i);
        const Floats punch = loadFloats(k.smoothed[punchControl] + i);
        const Floats crush = loadFloats(k.smoothed[crushControl] + i);
        const CompressorSettings<Floats> compressor = compressorSettingsFor(compress);
        store(k.ratio, compressor.ratio);
        store(k.threshold, compressor.threshold);
        store(k.kneeWidth, compressor.kneeWidth);
        store(k.nominalSlope, compressor.slope);
        store(k.makeupGain, b.targets.autoMakeup ? LaneMath::exp10(compressor.makeupExponent) : splat(1.0f));
        store(k.compressorActive, (Ints)compressorActive(compress));
        store(k.shapesTransients, (Ints)punchShapesTransients(punch));
        store(k.transientAmount, punchTransientAmountFor(punch));
        const CrushShape<Floats> shape = crushShapeFor(punch);
        store(k.crushOnset, shape.onset);
        store(k.crushDepthDenominator, shape.depthDenominator);
        store(k.crushExponent, shape.exponent);
        store(k.crushLowPunchBoost, shape.lowPunchBoost);
        const Ints on = crushActive(crush);
        store(k.crushOn, on);
        store(k.crushHard, (Ints)crushHardOn(crush));
        store(k.crushHardCeiling, crushHardCeilingFor(crush));
        store(k.crushHardBlend, crushHardBlendFor(crush));
        shapes |= (Ints)punchShapesTransients(punch);
        crushing |= on;
    }
    // The padded lanes repeat nothing: their controls are 0, which shapes and crushes nothing.
    k.shaping = anyLane(shapes);
    k.crushing = anyLane(crushing);
}

// Copies count floats from a circular buffer of `size` floats, starting at `from`, and back.
[[gnu::always_inline]] inline void copyFromRing(float* destination, const float* ring, std::int32_t size,
                                                std::int32_t from, int count)
{
    const int first = std::min(count, size - from);
    std::memcpy(destination, ring + from, sizeof(float) * (std::size_t)first);
    std::memcpy(destination + first, ring, sizeof(float) * (std::size_t)(count - first));
}
[[gnu::always_inline]] inline void copyToRing(float* ring, std::int32_t size, std::int32_t to,
                                              const float* source, int count)
{
    const int first = std::min(count, size - to);
    std::memcpy(ring + to, source, sizeof(float) * (std::size_t)first);
    std::memcpy(ring, source + first, sizeof(float) * (std::size_t)(count - first));
}

// 2., 3. and 16. The look-ahead delay: each sample is stored at the write position, then the dry input
// read `delay` samples back (so a delay of 0 reads it back). With one delay for the whole chunk and a
// line long enough that the chunk's stores cannot reach a position it still has to read, that is two
// copies per channel; otherwise sample by sample.
template<bool stereo, bool settled>
[[gnu::always_inline]] inline void runDelay(Chunk& k, Registers& r, const Block& b, const SettledControls& s)
{
    CompressorChain& chain = b.chain;
    const std::int32_t size = chain.delayBufferSize;
    constexpr int numCh = stereo ? 2 : 1;
    bool delayed[2];
    for (int ch = 0; ch < 2; ++ch)
        delayed[ch] =
            ch < numCh && size >= 1 && chain.delayLines[(std::size_t)ch].size() == (std::size_t)size;

    std::int32_t writeIndex = r.delayWriteIndex;
    if (settled && size > 0 && k.length <= size - s.delay)
    {
        std::int32_t readIndex = writeIndex - s.delay;
        while (readIndex < 0)
            readIndex += size;
        for (int ch = 0; ch < 2; ++ch)
        {
            if (!delayed[ch])
            {
                std::memcpy(k.dry[ch], k.x[ch], sizeof(float) * (std::size_t)k.length);
                continue;
            }
            float* line = chain.delayLines[(std::size_t)ch].data();
            copyToRing(line, size, writeIndex, k.x[ch], k.length);
            copyFromRing(k.dry[ch], line, size, readIndex, k.length);
        }
        writeIndex = (std::int32_t)((writeIndex + k.length) % size);
    }
    else
    {
        float* lines[2] = {chain.delayLines[0].data(), chain.delayLines[1].data()};
        for (int i = 0; i < k.length; ++i)
        {
            std::int32_t readIndex = writeIndex - (settled ? s.delay : k.delay[i]);
            if (size > 0)
                while (readIndex < 0)
                    readIndex += size;
            for (int ch = 0; ch < 2; ++ch)
            {
                k.dry[ch][i] = k.x[ch][i];
                if (delayed[ch])
                {
                    lines[ch][writeIndex] = k.x[ch][i];
                    k.dry[ch][i] = lines[ch][readIndex];
                }
            }
            if (size > 0 && ++writeIndex == size)
                writeIndex = 0;
        }
    }
    r.delayWriteIndex = writeIndex;
    padTail(k.dry[0], k);
    padTail(k.dry[1], k);
    for (int i = 0; i < k.padded; i += kFloatLanes)
        storeInterleaved(k.dryPairs + 2 * i, loadFloats(k.dry[0] + i), loadFloats(k.dry[1] + i));
}

// 3. The input as the chain takes it and the detector input, in batches (a mono block's second channel
// is silent).
template<bool stereo, bool settled>
[[gnu::always_inline]] inline void takeInputs(Chunk& k, const Block& b, const SettledControls& s)
{
    for (int i = 0; i < k.padded; i += kFloatLanes)
    {
        Floats g[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            Floats in{};
            if (ch < (stereo ? 2 : 1))
            {
                const float* source = b.channels[ch] + k.start + i;
                if (i + kFloatLanes <= k.length)
                    in = loadFloats(source);
                else
                    for (int lane = 0; lane < k.length - i; ++lane)
                        in[lane] = source[lane];
            }
            const Floats x = boundedInput(in);
            storeFloats(k.x[ch] + i, x);
            g[ch] = x * vectorAt<settled>(k.smoothed[inputGainControl], s.smoothed[inputGainControl], i);
        }
        storeInterleaved(k.gPairs + 2 * i, g[0], g[1]);
    }
}

// 4. Stereo statistics, the low band of 6 and the corner envelopes of 7 for sample i: everything the
// adaptive sidechain corner of step 5 depends on, which does not depend on the sidechain filter itself.
template<bool stereo>
[[gnu::always_inline]] inline void filterLowBand(Chunk& k, Registers& r, const RateCoefficients& c, int i)
{
    const Pair g = loadPair(k.gPairs, i);

    // 4. Stereo statistics: g1 g0, g0 g0 and g1 g1 in lanes 0 to 2.
    if (stereo)
    {
        r.stereoStatistics =
            onePole(r.stereoStatistics, c.smoothing,
                    __builtin_shufflevector(g, g, 1, 0, 1, 3) * __builtin_shufflevector(g, g, 0, 0, 1, 3));
        storeQuad(k.statisticsQuads, i, r.stereoStatistics);
    }

    // 5. The envelopes before this sample's update set its sidechain corner.
    storePair(k.cornerPairs, i, r.cornerEnvelopes);

    // 6. Low band, and in lanes 0 and 1 the largest over the channels of |low band| and |g|, each raised
    // from 0.
    r.lowBandState = onePole(r.lowBandState, c.lowBand, g);
    const Pair magnitudes = magnitude(__builtin_shufflevector(r.lowBandState, g, 0, 4, 1, 5));
    Pair largest = raised(Pair{}, magnitudes);
    if (stereo)
        largest = raised(largest, __builtin_shufflevector(magnitudes, magnitudes, 2, 3, 2, 3));
    r.inputPeaks = raised(r.inputPeaks, largest);

    // 7. The two envelopes of the corner.
    r.cornerEnvelopes = onePole(r.cornerEnvelopes, c.cornerEnvelope, largest);
}

// 5. Bass weight and the sidechain high-pass coefficient for the samples [from, to) (whole vectors). At
// the rates of audio (from 22.1 kHz on) the coefficient's exponent stays within the range of the cheaper
// exp near 0.
[[gnu::always_inline]] inline void setSidechainCorner(Chunk& k, const RateCoefficients& c, int from, int to)
{
    for (int i = from; i < to; i += kFloatLanes)
    {
        const auto [lowBand, fullBand] =
            deinterleaved(loadFloats(k.cornerPairs + 2 * i), loadFloats(k.cornerPairs + 2 * i + kFloatLanes));
        const Floats bassWeight = bassWeightOf(lowBand, fullBand);
        storeFloats(k.bassWeight + i, bassWeight);
        storeFloats(k.highPassCoefficient + i, highPassExponentOf(bassWeight, c.fs));
    }
    float* coefficients = k.highPassCoefficient;
    if (highPassExponentOf(1.0f, c.fs) >= -LaneMath::kExpNearZeroLimit)
        for (int i = from; i < to; i += kFloatLanes)
            storeFloats(coefficients + i, LaneMath::expNearZero(loadFloats(coefficients + i)));
    else
        for (int i = from; i < to; i += kFloatLanes)
            storeFloats(coefficients + i, LaneMath::exp(loadFloats(coefficients + i)));
}

// 6. The sidechain high-pass and the detector values, and 7. the detector value's envelopes, for sample i.
template<bool stereo>
[[gnu::always_inline]] inline void filterHighPass(Chunk& k, Registers& r, Pair envelopeCoefficients, int i)
{
    const Pair g = loadPair(k.gPairs, i);

    // 6. Sidechain high-pass and the detector value D, the larger channel's raised from 0.
    r.sidechainHighPass =
        highPassStep(r.sidechainHighPass, k.highPassCoefficient[i], g, r.sidechainPrevInput);
    r.sidechainPrevInput = g;
    const Pair det = detectorValueOf(r.sidechainHighPass, g);
    storePair(k.detPairs, i, det);
    float D = det[0] > 0.0f ? det[0] : 0.0f;
    if (stereo && det[1] > D)
        D = det[1];
    k.D[i] = D;

    // 7. Envelopes of the detector value: D^2, D, D, D into their lanes.
    r.detectorEnvelopes = onePole(r.detectorEnvelopes, envelopeCoefficients, Pair{D * D, D, D, D});
    storeQuad(k.envelopeQuads, i, r.detectorEnvelopes);
}

// Steps 4 to 7, the detection: the low band's recursions sample by sample, the sidechain corners in a
// batch, then the sidechain filter's recursions sample by sample. (The sidechain filter of one stretch of
// samples in one loop with the low band of the next measures no faster: the loop then has more work per
// sample than the processor can start.)
template<bool stereo>
[[gnu::always_inline]] inline void detect(Chunk& k, Registers& r, const Block& b)
{
    const RateCoefficients c = b.c;
    for (int i = 0; i < k.length; ++i)
        filterLowBand<stereo>(k, r, c, i);
    padQuadsTail(k.statisticsQuads, k);
    padPairsTail(k.cornerPairs, k);
    setSidechainCorner(k, c, 0, k.padded);
    const Pair envelopeCoefficients{c.detectorMeanSquare, c.detectorAverage, c.fastEnvelope, c.slowEnvelope};
    for (int i = 0; i < k.length; ++i)
        filterHighPass<stereo>(k, r, envelopeCoefficients, i);
    padTail(k.D, k);
    padQuadsTail(k.envelopeQuads, k);
    padPairsTail(k.detPairs, k);
}
// 8. Transient window: the counter sample by sample (where a window opens, how far each has run), then
// 9. where Punch shapes transients, the slope and Crush's ease in batches.
template<bool settled>
[[gnu::always_inline]] inline void shapeTransients(Chunk& k, Registers& r, const Block& b,
                                                   const SettledControls& s)
{
    const std::int32_t length = b.transientHoldLength;
    std::int32_t counter = r.transientHoldCounter;
    for (int i = 0; i < k.length; ++i)
    {
        if (transientStarts(k.envelopeQuads[4 * i + 2], k.envelopeQuads[4 * i + 3], k.D[i]) && counter < 1)
            counter = length;
        k.windowCounter[i] = counter;
        if (counter >= 1)
            --counter;
    }
    r.transientHoldCounter = counter;

    if (settled)
        k.shaping = s.shapesTransients;
    if (!k.shaping)
        return;

    for (int i = k.length; i < k.padded; ++i)
        k.windowCounter[i] = 0;
    const float windowLength = (float)std::max<std::int32_t>(1, length);
    for (int i = 0; i < k.padded; i += kFloatLanes)
    {
        Ints count;
        std::memcpy(&count, k.windowCounter + i, sizeof(count));
        const Floats progress =
            count >= 1 ? transientProgressOf(__builtin_convertvector(count, Floats), splat(windowLength))
                       : splat(1.0f);
        // The window is active while its counter is still at least 1 after the decrement.
        const Ints shaped = maskAt<settled>(k.shapesTransients, s.shapesTransients, i) & (count >= 2);
        const Floats amount = vectorAt<settled>(k.transientAmount, s.transientAmount, i);
        const Floats ratio = vectorAt<settled>(k.ratio, s.compressor.ratio, i);
        storeFloats(k.slope + i, shaped ? punchedSlopeOf(ratio, progress, amount)
                                        : vectorAt<settled>(k.nominalSlope, s.compressor.slope, i));
        storeFloats(k.crushEase + i, shaped ? crushTransientEaseOf(progress, amount) : splat(1.0f));
    }
}

// A batch over arrays of pairs: function(pairs, perSample, half) for each vector of pairs, which holds the
// pairs of the first (half 0) or second (half 1) half of the samples of the per-sample vector at
// perSample.
template<class Function>
[[gnu::always_inline]] inline void overPairVectors(const Chunk& k, Function function)
{
    for (int i = 0; i < k.padded; i += kFloatLanes)
    {
        function(2 * i, i, 0);
        function(2 * i + kFloatLanes, i, 1);
    }
}

// A per-sample vector's values for the pairs of one half of its samples.
[[gnu::always_inline]] inline Floats forPairs(Floats perSample, int half)
{
    return half == 0 ? forPairsOfLowHalf(perSample) : forPairsOfHighHalf(perSample);
}
[[gnu::always_inline]] inline Ints forPairs(Ints perSample, int half)
{
    return (Ints)forPairs((Floats)perSample, half);
}

// 10. Gain reduction and instantaneous gain per channel, from the channel's own detector value: the level,
// the reduction and the gain each in a pass of its own (the gain array holds the level, then the gain's
// exponent, on the way). A mono block's second channel has reduction 0 and gain 1.
template<bool stereo, bool settled>
[[gnu::always_inline]] inline void computeGainReduction(Chunk& k, const SettledControls& s)
{
    // With settled controls, a vector whose detector values all lie below the reduction's start has
    // reduction 0 and gain 1 in every lane, as the full computation gives: most of them, below a hit.
    std::int32_t quiet[2 * kChunkSize / kFloatLanes];
    for (int p = 0; p < 2 * k.padded; p += kFloatLanes)
    {
        const Floats det = maxOrFloor(loadFloats(k.detPairs + p), kLevelFloor);
        const int v = p / kFloatLanes;
        quiet[v] = 0;
        if constexpr (settled)
        {
            quiet[v] = !anyLane(det >= s.reductionStartLevel);
        }
        if (!quiet[v])
            storeFloats(k.gainPairs + p, LaneMath::log10InFloat(det));
    }

    const Ints processed = stereo ? Ints{} - 1 : channel0Lanes();
    overPairVectors(
        k,
        [&k, &s, &quiet, processed](int p, int i, int half)
        {
            if (quiet[p / kFloatLanes])
            {
                storeFloats(k.reductionPairs + p, splat(0.0f));
                storeFloats(k.gainPairs + p, splat(1.0f));
                return;
            }
            const Floats slope =
                forPairs(k.shaping ? loadFloats(k.slope + i)
                                   : vectorAt<settled>(k.nominalSlope, s.compressor.slope, i),
                         half);
            const Floats threshold =
                forPairs(vectorAt<settled>(k.threshold, s.compressor.threshold, i), half);
            const Floats kneeWidth =
                forPairs(vectorAt<settled>(k.kneeWidth, s.compressor.kneeWidth, i), half);
            const Ints active =
                forPairs(maskAt<settled>(k.compressorActive, s.compressorActive, i), half) & processed;
            const Floats reduction =
                active ? gainReductionOf(loadFloats(k.gainPairs + p), slope, threshold, kneeWidth) : 0.0f;
            storeFloats(k.reductionPairs + p, reduction);
            storeFloats(k.gainPairs + p, gainExponentOf(reduction));
        });

    for (int p = 0; p < 2 * k.padded; p += kFloatLanes)
        if (!quiet[p / kFloatLanes])
            storeFloats(k.gainPairs + p, LaneMath::exp10InFloat(loadFloats(k.gainPairs + p)));
}

// 11. Crest, 12. stereo link, 13. linked targets and 14. the release coefficients (the coefficient array
// holds their exponents first). A mono block has link 1 and a second gain of 1.
template<bool stereo>
[[gnu::always_inline]] inline void linkTargets(Chunk& k, const Block& b)
{
    const float fs = b.c.fs;
    const float releaseBaseMs = b.releaseBaseMs;
    for (int i = 0; i < k.padded; i += kFloatLanes)
    {
        const auto [meanSquare, average, fastEnvelope, slowEnvelope] = loadQuadLanes(k.envelopeQuads + 4 * i);
        const Floats crestRatio = crestRatioOf(average, squareRoot(meanSquareForCrest(meanSquare)));
        Floats link = splat(1.0f);
        if (stereo)
        {
            const auto [crossProduct, leftPower, rightPower, unused] =
                loadQuadLanes(k.statisticsQuads + 4 * i);
            link = stereoLinkOf(crossProduct, squareRoot(powerProductForLink(leftPower, rightPower)),
                                loadFloats(k.bassWeight + i), crestRatio);
        }
        const Floats sustain = sustainOf(crestRatio);
        const Floats transientness = transientnessOf(crestRatio);
        for (int half = 0; half < 2; ++half)
        {
            const int p = 2 * i + half * kFloatLanes;
            const Floats gains = loadFloats(k.gainPairs + p);
            const Floats gain0 = channel0OfPairs(gains), gain1 = channel1OfPairs(gains);
            const Floats minGain = gain1 < gain0 ? gain1 : gain0;
            storeFloats(k.targetPairs + p, linkedTargetOf(gains, forPairs(link, half), minGain));
            storeFloats(k.releasePairs + p, releaseExponentOf(releaseBaseMs, forPairs(sustain, half),
                                                              forPairs(transientness, half),
                                                              loadFloats(k.reductionPairs + p), fs));
        }
    }

    // The exponents lie within -1 / (35 ms fs) and 0: inside the range of exp near 0 from 1 kHz on. The
    // coefficient only sets how fast the gain follows its target, so float precision does.
    for (int p = 0; p < 2 * k.padded; p += kFloatLanes)
        storeFloats(k.releasePairs + p, LaneMath::expNearZeroInFloat(loadFloats(k.releasePairs + p)));
}

// 14. Attack and release: the compressor gain follows its target. Both candidates, then the choice, which
// keeps the comparison off the recursion's critical path.
[[gnu::always_inline]] inline void followTarget(Pair& channelGain, Pair target, Pair releaseCoefficient,
                                                const RateCoefficients& c)
{
    const Pair attacked = onePole(channelGain, c.attack, target);
    const Pair released = onePole(channelGain, releaseCoefficient, target);
    channelGain = target < channelGain ? attacked : released;
}

// 15. The safety clipper's target gains for a sample with a channel above the threshold (1 for a channel
// below it). Rare, and out of line, so that the registers its tanh needs do not push the output stage's
// recursions out of theirs.
[[gnu::noinline, gnu::cold]] inline Pair clipperTargetsAbove(Pair m, const RateCoefficients& c)
{
    const Pair curve = clipperTargetOf(m, narrowed(LaneMath::tanh(widened(clipperCurveArgumentOf(m, c)))), c);
    return m > c.clipThreshold ? curve : Pair{} + 1.0f;
}

// 15. The safety clipper's gain follows its target.
[[gnu::always_inline]] inline void followClipper(Pair& clipGain, Pair target, const RateCoefficients& c)
{
    const Pair attacked = onePole(clipGain, c.clipAttack, target);
    const Pair released = onePole(clipGain, c.clipRelease, target);
    clipGain = target < clipGain ? attacked : released;
}

// 15. The output stage after the compressed signal (and Crush) up to the safety clipper: gain staging, DC
// blocker and dry/wet mix. Notes in `above` whether a channel went above the clipper's threshold.
template<bool stereo, bool settled>
[[gnu::always_inline]] inline void mixSample(Pair wet, int i, Chunk& k, Registers& r, const Block& b,
                                             const SettledControls& s, PairBits& above)
{
    const RateCoefficients c = b.c;
    const Pair dry = loadPair(k.dryPairs, i);
    const Pair pre =
        stagedGainOf(wet, at<settled>(k.makeupGain, s.makeupGain, i),
                     at<settled>(k.smoothed[trimGainControl], s.smoothed[trimGainControl], i),
                     at<settled>(k.smoothed[outputGainControl], s.smoothed[outputGainControl], i));
    const Pair y = dcBlockerStep(pre, r.dcPrevOutput, c.dcPole, r.dcState);
    r.dcState = y;
    r.dcPrevOutput = pre;
    const Pair mixed = crossfade(dry, y, at<settled>(k.smoothed[mixControl], s.smoothed[mixControl], i));
    storePair(k.mixedPairs, i, mixed);
    above |= magnitude(mixed) > c.clipThreshold;
}

// 15. The safety clipper and the output samples. While no sample of the chunk goes above the threshold
// and the clipper's gain rests where its release leaves it (its next step towards 1 gives the same
// float), the gain stays as it is for the whole chunk, as the step-by-step recursion gives: the output is
// the mixed signal times that gain, in a batch. Otherwise sample by sample, the tanh curve only for a
// channel above the threshold.
template<bool stereo>
[[gnu::always_inline]] inline void clipAndStore(Chunk& k, Registers& r, const Block& b, PairBits above)
{
    const RateCoefficients c = b.c;
    const int channelMask = stereo ? 0x3 : 0x1;
    const Pair one = Pair{} + 1.0f;
    Pair restingGain = r.clipGain;
    followClipper(restingGain, one, c);
    const bool resting = (_mm_movemask_ps((__m128)(restingGain == r.clipGain)) & channelMask) == channelMask;
    if ((_mm_movemask_ps((__m128)above) & channelMask) == 0 && resting)
    {
        padPairsTail(k.mixedPairs, k);
        const Floats gains = Shuffles::pairsOf(r.clipGain, Shuffles::Lanes{});
        Floats peaks{};
        for (int i = 0; i < k.padded; i += kFloatLanes)
        {
            const Floats low = loadFloats(k.mixedPairs + 2 * i) * gains;
            const Floats high = loadFloats(k.mixedPairs + 2 * i + kFloatLanes) * gains;
            peaks = raised(raised(peaks, magnitude(low)), magnitude(high));
            const auto outputs = deinterleaved(low, high);
            for (int ch = 0; ch < (stereo ? 2 : 1); ++ch)
            {
                float* destination = b.channels[ch] + k.start + i;
                if (i + kFloatLanes <= k.length)
                    storeFloats(destination, outputs[(std::size_t)ch]);
                else
                    for (int lane = 0; lane < k.length - i; ++lane)
                        destination[lane] = outputs[(std::size_t)ch][lane];
            }
        }
        for (int lane = 0; lane < kFloatLanes; lane += 2)
            r.outputPeaks = raised(r.outputPeaks, pairOf(peaks[lane], peaks[lane + 1]));
        return;
    }

    for (int i = 0; i < k.length; ++i)
    {
        const Pair mixed = loadPair(k.mixedPairs, i);
        const Pair m = magnitude(mixed);
        const int channelsAbove = _mm_movemask_ps(m > c.clipThreshold) & channelMask;
        const Pair clipTarget = channelsAbove != 0 ? clipperTargetsAbove(m, c) : one;
        followClipper(r.clipGain, clipTarget, c);

        const Pair out = mixed * r.clipGain;
        b.channels[0][k.start + i] = out[0];
        if (stereo)
            b.channels[1][k.start + i] = out[1];
        r.outputPeaks = raised(r.outputPeaks, magnitude(out));
    }
}

// 14. and 15. without Crush: the compressor gain, the compressed signal and the output stage up to the
// clipper sample by sample, all recursions side by side, then the clipper.
template<bool stereo, bool settled>
[[gnu::always_inline]] inline void followAndFinish(Chunk& k, Registers& r, const Block& b,
                                                   const SettledControls& s)
{
    PairBits above{};
    for (int i = 0; i < k.length; ++i)
    {
        followTarget(r.channelGain, loadPair(k.targetPairs, i), loadPair(k.releasePairs, i), b.c);
        const Pair wet = (loadPair(k.dryPairs, i) *
                          at<settled>(k.smoothed[inputGainControl], s.smoothed[inputGainControl], i)) *
                         r.channelGain;
        mixSample<stereo, settled>(wet, i, k, r, b, s, above);
    }
    clipAndStore<stereo>(k, r, b, above);
}

// 15. Crush's depth, amount and saturation, in two batches (the depth curve, then the saturation) whose
// arrays hold the gain's level and the depth on the way.
template<bool settled>
[[gnu::always_inline]] inline void shapeCrush(Chunk& k, const SettledControls& s)
{
    const CrushShape<float>& shape = s.crushShape;
    overPairVectors(
        k,
        [&k, &shape](int p, int i, int half)
        {
            const Floats level =
                LaneMath::log10InFloat(maxOrFloor(loadFloats(k.channelGainPairs + p), kGainFloor));
            const Floats depth = crushDepthOf(
                level, forPairs(vectorAt<settled>(k.crushOnset, shape.onset, i), half),
                forPairs(vectorAt<settled>(k.crushDepthDenominator, shape.depthDenominator, i), half));
            storeFloats(
                k.crushAmountPairs + p,
                LaneMath::pow(depth, forPairs(vectorAt<settled>(k.crushExponent, shape.exponent, i), half)));
        });
    overPairVectors(k,
                    [&k, &s, &shape](int p, int i, int half)
                    {
                        Floats depth =
                            loadFloats(k.crushAmountPairs + p) *
                            forPairs(vectorAt<settled>(k.crushLowPunchBoost, shape.lowPunchBoost, i), half);
                        if (k.shaping)
                            depth = depth * forPairs(loadFloats(k.crushEase + i), half); // 1 outside a window
                        const Floats crush = forPairs(
                            vectorAt<settled>(k.smoothed[crushControl], s.smoothed[crushControl], i), half);
                        const Floats amount = crushAmountOf(crush, squareRoot(crushRootArgumentOf(depth)));
                        storeFloats(k.crushAmountPairs + p, amount);
                        storeFloats(k.saturatedPairs + p,
                                    LaneMath::tanh(saturationArgumentOf(loadFloats(k.wetPairs + p), amount)));
                    });
}

// 14. and 15. with Crush: the compressor gain and the compressed signal sample by sample, Crush's curve
// in batches, then the rest of the output stage sample by sample.
template<bool stereo, bool settled>
[[gnu::always_inline]] inline void followCrushAndFinish(Chunk& k, Registers& r, const Block& b,
                                                        const SettledControls& s)
{
    for (int i = 0; i < k.length; ++i)
    {
        followTarget(r.channelGain, loadPair(k.targetPairs, i), loadPair(k.releasePairs, i), b.c);
        storePair(k.channelGainPairs, i, r.channelGain);
        storePair(k.wetPairs, i,
                  (loadPair(k.dryPairs, i) *
                   at<settled>(k.smoothed[inputGainControl], s.smoothed[inputGainControl], i)) *
                      r.channelGain);
    }
    padPairsTail(k.channelGainPairs, k);
    padPairsTail(k.wetPairs, k);

    shapeCrush<settled>(k, s);

    PairBits above{};
    for (int i = 0; i < k.length; ++i)
    {
        Pair wet = loadPair(k.wetPairs, i);
        if (settled ? s.crushOn : k.crushOn[i] != 0)
        {
            Pair sat = loadPair(k.saturatedPairs, i);
            if (settled ? s.crushHard : k.crushHard[i] != 0)
            {
                const float h = at<settled>(k.crushHardCeiling, s.crushHardCeiling, i);
                r.crushLowpass = onePole(r.crushLowpass, b.c.crushLowpass, clampTo(sat, -h, h));
                sat = crossfade(sat, r.crushLowpass, at<settled>(k.crushHardBlend, s.crushHardBlend, i));
            }
            wet = crossfade(wet, sat, loadPair(k.crushAmountPairs, i));
        }
        mixSample<stereo, settled>(wet, i, k, r, b, s, above);
    }
    clipAndStore<stereo>(k, r, b, above);
}

// The steps of one chunk, in the order of the reference's steps (see there for their numbers).
template<bool stereo, bool settled>
[[gnu::always_inline]] inline void runChunk(Chunk& k, Registers& r, const Block& b, const SettledControls& s)
{
    takeInputs<stereo, settled>(k, b, s);
    runDelay<stereo, settled>(k, r, b, s);
    detect<stereo>(k, r, b);
    shapeTransients<settled>(k, r, b, s);
    computeGainReduction<stereo, settled>(k, s);
    linkTargets<stereo>(k, b);
    if (settled ? s.crushOn : k.crushing)
        followCrushAndFinish<stereo, settled>(k, r, b, s);
    else
        followAndFinish<stereo, settled>(k, r, b, s);
}

// The block's targets, from its settings (kept while they stay the same).
[[gnu::always_inline]] inline ControlTargets targetsFor(Cache& cache, const ChainSettings& settings)
{
    if (!cache.targetsValid || !sameBits(cache.settings, settings))
    {
        cache.targetsValid = true;
        cache.settings = settings;
        cache.targets = ChainTuning::targetsFor(settings);
        cache.releaseBaseMs = releaseBaseMsFor(cache.targets);
    }
    return cache.targets;
}

template<bool stereo>
[[gnu::always_inline]] inline void processBlock(CompressorChain& chain, float* const* channels,
                                                int numSamples, const ChainSettings& settings)
{
    Cache& cache = chain.fastFormCache;
    const Block b{chain,
                  channels,
                  chain.coefficients,
                  targetsFor(cache, settings),
                  cache.releaseBaseMs,
                  chain.transientHoldLength};
    SettledControls settled = cache.settled;

    Registers r = loadState(chain);
    Chunk k;
    for (int start = 0; start < numSamples; start += kChunkSize)
    {
        k.start = start;
        k.length = std::min(kChunkSize, numSamples - start);
        k.padded = (k.length + kFloatLanes - 1) / kFloatLanes * kFloatLanes;
        if (controlsSettled(r, b))
        {
            const std::array<float, 7> smoothed = smoothedControlsOf(r);
            if (!cache.settledValid || settled.autoMakeup != b.targets.autoMakeup ||
                !sameBits(settled.smoothed, smoothed))
            {
                settled = settledControlsFor(r, b);
                cache.settled = settled;
                cache.settledValid = true;
            }
            runChunk<stereo, true>(k, r, b, settled);
        }
        else
        {
            smoothControls(k, r, b);
            runChunk<stereo, false>(k, r, b, settled);
        }
    }

    // Peak holds with a 300 ms decay per block; the input peak is in lane 1, the output peak in lanes 0
    // and 1.
    if (cache.decayBlockSize != numSamples)
    {
        cache.decayBlockSize = numSamples;
        cache.peakHoldDecay = peakHoldDecayFor(b.c.fs, numSamples);
    }
    const float outPeak =
        stereo ? raised(raised(0.0f, r.outputPeaks[0]), r.outputPeaks[1]) : raised(0.0f, r.outputPeaks[0]);
    const Pair peaks = pairOf(r.inputPeaks[1], outPeak);
    const Pair held = r.peakHolds * cache.peakHoldDecay;
    r.peakHolds = peaks < held ? held : peaks;

    storeState<stereo>(r, chain);
}

// The entry point of this build. Flattened: every step and function inlines into the one loop nest
// whatever the compiler's size limits, so that no call splits a batch and no vector crosses a call.
[[gnu::flatten]] inline void process(CompressorChain& chain, float* const* channels, int numChannels,
                                     int numSamples, const ChainSettings& settings)
{
    if (numChannels >= 2)
        processBlock<true>(chain, channels, numSamples, settings);
    else
        processBlock<false>(chain, channels, numSamples, settings);
}
} // namespace FastChain
