// The vector types of one instruction set and the few of its instructions that GCC's generic vector
// operations do not reach: fused multiply-add, square root, the split of float lanes into double lanes
// and the test of a mask (anyLane: whether any lane of a comparison's result is true). LaneMath.inl and
// FastChainSteps.inl are written over these names only.
//
// It is included, once per instruction set, by ForEachInstructionSet.inl (through the files that build on
// it), inside that build's namespace and target, with ZORO_FLOAT_LANES defined: 4 for SSE2 (every x86-64
// processor), 8 for AVX2 with FMA, 16 for AVX-512 (F, DQ, BW, VL).

// Four float lanes in every build: the two channels of one sample (lanes 2 and 3 unused) in the
// sample-by-sample recursions.
using Pair = float __attribute__((vector_size(16)));
using PairBits = std::int32_t __attribute__((vector_size(16)));

constexpr int kFloatLanes = ZORO_FLOAT_LANES;
constexpr int kDoubleLanes = kFloatLanes / 2;

using Floats = float __attribute__((vector_size(4 * kFloatLanes)));
using Ints = std::int32_t __attribute__((vector_size(4 * kFloatLanes)));
using Doubles = double __attribute__((vector_size(8 * kDoubleLanes)));
using Longs = std::int64_t __attribute__((vector_size(8 * kDoubleLanes)));

#if ZORO_FLOAT_LANES == 4

// SSE2: no fused operations, the product rounds before the sum.
[[gnu::always_inline]] inline Doubles fusedMultiplyAdd(Doubles a, Doubles b, Doubles c)
{
    return a * b + c;
}
[[gnu::always_inline]] inline Floats squareRoot(Floats x)
{
    return _mm_sqrt_ps(x);
}
[[gnu::always_inline]] inline Doubles lowHalfToDoubles(Floats x)
{
    return _mm_cvtps_pd(x);
}
[[gnu::always_inline]] inline Doubles highHalfToDoubles(Floats x)
{
    return _mm_cvtps_pd(_mm_movehl_ps(x, x));
}
[[gnu::always_inline]] inline Floats halvesToFloats(Doubles low, Doubles high)
{
    return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}
[[gnu::always_inline]] inline bool anyLane(Ints mask)
{
    return _mm_movemask_ps((__m128)mask) != 0;
}

#elif ZORO_FLOAT_LANES == 8

[[gnu::always_inline]] inline Doubles fusedMultiplyAdd(Doubles a, Doubles b, Doubles c)
{
    return _mm256_fmadd_pd(a, b, c);
}
[[gnu::always_inline]] inline Floats squareRoot(Floats x)
{
    return _mm256_sqrt_ps(x);
}
[[gnu::always_inline]] inline Doubles lowHalfToDoubles(Floats x)
{
    return _mm256_cvtps_pd(_mm256_castps256_ps128(x));
}
[[gnu::always_inline]] inline Doubles highHalfToDoubles(Floats x)
{
    return _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1));
}
[[gnu::always_inline]] inline Floats halvesToFloats(Doubles low, Doubles high)
{
    return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}
[[gnu::always_inline]] inline bool anyLane(Ints mask)
{
    return _mm256_movemask_ps((__m256)mask) != 0;
}

#elif ZORO_FLOAT_LANES == 16

// GCC 12's AVX-512 intrinsics that take an undefined vector (plain conversions, extracts, square root)
// trip its uninitialised-value warning (GCC bug 105593); the zero-masking forms with a full mask give the
// same instructions.
using HalfFloats = float __attribute__((vector_size(32)));
constexpr __mmask8 kAllDoubleLanes = 0xff;

[[gnu::always_inline]] inline Doubles fusedMultiplyAdd(Doubles a, Doubles b, Doubles c)
{
    return _mm512_fmadd_pd(a, b, c);
}
[[gnu::always_inline]] inline Floats squareRoot(Floats x)
{
    return _mm512_maskz_sqrt_ps((__mmask16)0xffff, x);
}
[[gnu::always_inline]] inline Doubles lowHalfToDoubles(Floats x)
{
    return _mm512_maskz_cvtps_pd(kAllDoubleLanes,
                                 (__m256)__builtin_shufflevector(x, x, 0, 1, 2, 3, 4, 5, 6, 7));
}
[[gnu::always_inline]] inline Doubles highHalfToDoubles(Floats x)
{
    return _mm512_maskz_cvtps_pd(kAllDoubleLanes,
                                 (__m256)__builtin_shufflevector(x, x, 8, 9, 10, 11, 12, 13, 14, 15));
}
[[gnu::always_inline]] inline Floats halvesToFloats(Doubles low, Doubles high)
{
    return __builtin_shufflevector((HalfFloats)_mm512_maskz_cvtpd_ps(kAllDoubleLanes, low),
                                   (HalfFloats)_mm512_maskz_cvtpd_ps(kAllDoubleLanes, high), 0, 1, 2, 3, 4, 5,
                                   6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
[[gnu::always_inline]] inline bool anyLane(Ints mask)
{
    return _mm512_movepi32_mask((__m512i)mask) != 0;
}

#else
#error "ZORO_FLOAT_LANES must be 4, 8 or 16"
#endif

// Every lane set to one value (minus +0, so that -0 stays -0).
[[gnu::always_inline]] inline Floats splat(float value)
{
    return value - Floats{};
}

[[gnu::always_inline]] inline Floats loadFloats(const float* source)
{
    Floats v;
    std::memcpy(&v, source, sizeof(v));
    return v;
}

[[gnu::always_inline]] inline void storeFloats(float* destination, Floats v)
{
    std::memcpy(destination, &v, sizeof(v));
}

// Arrays of pairs: the two channels of sample i at [2 i] and [2 i + 1], so that a sample-by-sample step
// reads or writes both with one instruction. A full vector of such an array holds kFloatLanes / 2
// samples.
[[gnu::always_inline]] inline Pair loadPair(const float* pairs, int i)
{
    return (Pair)_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs + 2 * i)); // lanes 2 and 3 zero
}

[[gnu::always_inline]] inline void storePair(float* pairs, int i, Pair v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pairs + 2 * i), (__m128i)v);
}

namespace Shuffles
{
template<int... I>
[[gnu::always_inline]] inline Floats interleavedLow(Floats a, Floats b, std::integer_sequence<int, I...>)
{
    return __builtin_shufflevector(a, b, (I % 2 == 0 ? I / 2 : kFloatLanes + I / 2)...);
}
template<int... I>
[[gnu::always_inline]] inline Floats interleavedHigh(Floats a, Floats b, std::integer_sequence<int, I...>)
{
    return __builtin_shufflevector(a, b,
                                   (I % 2 == 0 ? kFloatLanes / 2 + I / 2 : kFloatLanes * 3 / 2 + I / 2)...);
}
template<int Offset, int... I>
[[gnu::always_inline]] inline Floats eachTwice(Floats v, std::integer_sequence<int, I...>)
{
    return __builtin_shufflevector(v, v, (Offset + I / 2)...);
}
template<int Lane, int... I>
[[gnu::always_inline]] inline Floats laneOfEachPair(Floats v, std::integer_sequence<int, I...>)
{
    return __builtin_shufflevector(v, v, (I / 2 * 2 + Lane)...);
}
template<int First, int... I>
[[gnu::always_inline]] inline Floats everySecond(Floats a, Floats b, std::integer_sequence<int, I...>)
{
    return __builtin_shufflevector(a, b, (First + 2 * I)...);
}
template<int... I>
[[gnu::always_inline]] inline Floats pairsOf(Pair v, std::integer_sequence<int, I...>)
{
    return Floats{v[I % 2]...};
}
template<int... I>
[[gnu::always_inline]] inline Ints laneIndices(std::integer_sequence<int, I...>)
{
    return Ints{I...};
}
using Lanes = std::make_integer_sequence<int, kFloatLanes>;
} // namespace Shuffles

// Two per-channel vectors of kFloatLanes samples each into a pairs array (two vectors' worth).
[[gnu::always_inline]] inline void storeInterleaved(float* pairs, Floats channel0, Floats channel1)
{
    storeFloats(pairs, Shuffles::interleavedLow(channel0, channel1, Shuffles::Lanes{}));
    storeFloats(pairs + kFloatLanes, Shuffles::interleavedHigh(channel0, channel1, Shuffles::Lanes{}));
}

// The even and the odd lanes of a, then b: the per-channel vectors of a pairs array's two vectors.
[[gnu::always_inline]] inline std::array<Floats, 2> deinterleaved(Floats a, Floats b)
{
    return {Shuffles::everySecond<0>(a, b, Shuffles::Lanes{}),
            Shuffles::everySecond<1>(a, b, Shuffles::Lanes{})};
}

// Arrays of quads: the four lanes of a sample-by-sample step's register for sample i at [4 i] to
// [4 i + 3], stored with one instruction; four vectors of them give a per-sample vector for each lane.
[[gnu::always_inline]] inline void storeQuad(float* quads, int i, Pair v)
{
    std::memcpy(quads + 4 * i, &v, sizeof(v));
}

[[gnu::always_inline]] inline std::array<Floats, 4> loadQuadLanes(const float* quads)
{
    const auto [even01, odd01] = deinterleaved(loadFloats(quads), loadFloats(quads + kFloatLanes));
    const auto [even23, odd23] =
        deinterleaved(loadFloats(quads + 2 * kFloatLanes), loadFloats(quads + 3 * kFloatLanes));
    const auto [lane0, lane2] = deinterleaved(even01, even23);
    const auto [lane1, lane3] = deinterleaved(odd01, odd23);
    return {lane0, lane1, lane2, lane3};
}

// A per-sample vector spread over the pairs of its first or second half of samples: each value twice.
[[gnu::always_inline]] inline Floats forPairsOfLowHalf(Floats perSample)
{
    return Shuffles::eachTwice<0>(perSample, Shuffles::Lanes{});
}
[[gnu::always_inline]] inline Floats forPairsOfHighHalf(Floats perSample)
{
    return Shuffles::eachTwice<kFloatLanes / 2>(perSample, Shuffles::Lanes{});
}

// Channel 0's or channel 1's value of each pair, in both lanes of the pair.
[[gnu::always_inline]] inline Floats channel0OfPairs(Floats pairs)
{
    return Shuffles::laneOfEachPair<0>(pairs, Shuffles::Lanes{});
}
[[gnu::always_inline]] inline Floats channel1OfPairs(Floats pairs)
{
    return Shuffles::laneOfEachPair<1>(pairs, Shuffles::Lanes{});
}

// All ones in the lanes of channel 0, zeros in those of channel 1.
[[gnu::always_inline]] inline Ints channel0Lanes()
{
    return (Shuffles::laneIndices(Shuffles::Lanes{}) & 1) == 0;
}
