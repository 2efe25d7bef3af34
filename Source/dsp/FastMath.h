#pragma once

#include <immintrin.h>

// Vectorised exp, exp10, log10, pow, tanh and sqrt for the signal chain's fast form, four float lanes at a
// time (two channels of two samples), without tables, in two builds of the same formulas: FastMath::Sse2
// runs on every x86-64 processor (two double lanes per instruction), FastMath::Avx2 on processors with
// AVX2 and FMA (four double lanes and fused multiply-adds); see FastMathAvx2.h.
//
// Each function takes its float arguments in the four lanes of an SSE register, works in double
// precision (range reduction and a polynomial whose truncation error is below 2^-36) and rounds once to
// float. The result is therefore the correctly rounded float in all but the rare cases where the exact
// value lies within about 2^-12 ulp of a rounding boundary, where it may be the neighbouring float:
// relative error at most 2^-24 (6e-8) plus that sliver. log10 is the exception: it rounds as glibc's
// log10f does (see there).
//
// Special values follow the C library: NaN stays NaN, exp of +inf is +inf and of -inf is 0, log10 of 0
// is -inf and of a negative number NaN, tanh of +-inf is +-1, pow(0, y > 0) is 0. Results that underflow
// the float range become 0 (the chain runs with denormals flushed to zero).
namespace zoro::FastMath
{
using Float4 = __m128;   // four float lanes
using Double2 = __m128d; // two double lanes
using Bits2 = __m128i;   // the same 128 bits as integers

namespace Detail
{
inline Double2 asDouble(Bits2 bits)
{
    return _mm_castsi128_pd(bits);
}
inline Bits2 asBits(Double2 value)
{
    return _mm_castpd_si128(value);
}

// where mask ? a : b, per lane; mask lanes are all ones or all zeros.
inline Double2 select(Double2 mask, Double2 a, Double2 b)
{
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

inline Double2 toDouble(Float4 x)
{
    return _mm_cvtps_pd(x);
}
inline Float4 toFloat(Double2 x)
{
    return _mm_cvtpd_ps(x);
}

constexpr double kLn2 = 0.6931471805599453094;
constexpr double kLog2e = 1.4426950408889634074;
constexpr double kLn10 = 2.3025850929940456840;
constexpr double kInvLn10 = 0.43429448190325182765;
constexpr double kSqrtHalf = 0.70710678118654752440;

// Adding then subtracting 1.5 * 2^52 rounds a double below 2^51 in magnitude to the nearest integer,
// which the low bits of the sum then hold as a two's-complement number.
constexpr double kRoundingShifter = 6755399441055744.0;

// The constants as 16-byte pairs in memory. GCC 12 builds a uniform constant vector from a scalar load
// and a shuffle each time it needs one, even from a constant array it can see; reached through a pointer
// it cannot trace, each constant is a single memory operand of the instruction that uses it.
struct alignas(16) Pair
{
    double value[2];
};

constexpr Pair pairOf(double value)
{
    return Pair{{value, value}};
}

struct Constants
{
    Pair expLimit = pairOf(708.0), negativeExpLimit = pairOf(-708.0);
    Pair log2e = pairOf(kLog2e), shifter = pairOf(kRoundingShifter), ln2 = pairOf(kLn2), ln10 = pairOf(kLn10);
    Pair one = pairOf(1.0), two = pairOf(2.0), half = pairOf(0.5), signBit = pairOf(-0.0);
    Pair expCoefficients[9] = {pairOf(1.0 / 2.0),     pairOf(1.0 / 6.0),      pairOf(1.0 / 24.0),
                               pairOf(1.0 / 120.0),   pairOf(1.0 / 720.0),    pairOf(1.0 / 5040.0),
                               pairOf(1.0 / 40320.0), pairOf(1.0 / 362880.0), pairOf(1.0)};
    Pair logCoefficients[7] = {pairOf(1.0 / 3.0),  pairOf(1.0 / 5.0),  pairOf(1.0 / 7.0), pairOf(1.0 / 9.0),
                               pairOf(1.0 / 11.0), pairOf(1.0 / 13.0), pairOf(1.0 / 15.0)};
    Pair sqrtTwo = pairOf(2.0 * kSqrtHalf);
    Pair twoTo52 = pairOf(4503599627370496.0), twoTo52PlusBias = pairOf(4503599627370496.0 + 1023.0);
    Pair tanhLimit = pairOf(20.0);
    Pair infinity = pairOf(__builtin_inf()), notANumber = pairOf(__builtin_nan(""));
};

struct alignas(16) IntegerPair
{
    long long value[2];
};

struct IntegerConstants
{
    IntegerPair exponentBias{{1023, 1023}};
    IntegerPair mantissaMask{{0x000fffffffffffffLL, 0x000fffffffffffffLL}};
};

inline constexpr Constants kConstants{};
inline constexpr IntegerConstants kIntegerConstants{};

inline const Constants& constants()
{
    const Constants* pointer = &kConstants;
    __asm__("" : "+r"(pointer)); // hides the values from the optimiser (see above)
    return *pointer;
}

inline const IntegerConstants& integerConstants()
{
    const IntegerConstants* pointer = &kIntegerConstants;
    __asm__("" : "+r"(pointer));
    return *pointer;
}

inline Double2 load(const Pair& pair)
{
    return _mm_load_pd(pair.value);
}
inline Bits2 load(const IntegerPair& pair)
{
    return _mm_load_si128(reinterpret_cast<const Bits2*>(pair.value));
}

// e^x - 1 and 2^k for a double x, with x = k ln 2 + r and |r| <= ln 2 / 2. The Taylor polynomial of
// degree 9 leaves a relative truncation error below 2^-36 on that interval.
struct ExpParts
{
    Double2 expm1OfRemainder; // e^r - 1
    Double2 scale;            // 2^k
};

inline ExpParts splitExp(Double2 x)
{
    const Constants& c = constants();

    // Beyond +-708 the result over- or underflows any float anyway; keeping k within the double exponent
    // range makes 2^k exact. minpd and maxpd return their second operand when either is NaN, so a NaN
    // passes.
    x = _mm_max_pd(load(c.negativeExpLimit), _mm_min_pd(load(c.expLimit), x));

    const Double2 shifted = _mm_add_pd(_mm_mul_pd(x, load(c.log2e)), load(c.shifter));
    const Double2 k = _mm_sub_pd(shifted, load(c.shifter));
    const Double2 r = _mm_sub_pd(x, _mm_mul_pd(k, load(c.ln2)));

    // The low 12 bits of the shifted number are k modulo 4096; k + 1023 is the biased exponent of 2^k.
    const Bits2 exponent =
        _mm_slli_epi64(_mm_add_epi64(asBits(shifted), load(integerConstants().exponentBias)), 52);

    // (e^r - 1) / r = sum of r^(j-1) / j! for j = 1..9, by Estrin's scheme for short dependency chains.
    const Pair* e = c.expCoefficients; // 1/2!, 1/3!, ... 1/9!, then 1
    const Double2 r2 = _mm_mul_pd(r, r);
    const Double2 r4 = _mm_mul_pd(r2, r2);
    const auto linear = [r](const Pair& c0, const Pair& c1)
    { return _mm_add_pd(load(c0), _mm_mul_pd(load(c1), r)); };
    const Double2 a0 = linear(e[8], e[0]), a1 = linear(e[1], e[2]);
    const Double2 a2 = linear(e[3], e[4]), a3 = linear(e[5], e[6]);
    const Double2 b0 = _mm_add_pd(a0, _mm_mul_pd(a1, r2));
    const Double2 b1 = _mm_add_pd(a2, _mm_mul_pd(_mm_add_pd(a3, _mm_mul_pd(load(e[7]), r2)), r2));
    const Double2 p = _mm_add_pd(b0, _mm_mul_pd(b1, r4));
    return {_mm_mul_pd(p, r), asDouble(exponent)};
}

// e^x in double lanes, accurate to about 2^-36 relative (enough for a float result).
inline Double2 expDouble(Double2 x)
{
    const ExpParts parts = splitExp(x);
    return _mm_add_pd(parts.scale, _mm_mul_pd(parts.scale, parts.expm1OfRemainder));
}

// e^x - 1 without the cancellation near 0.
inline Double2 expm1Double(Double2 x)
{
    const ExpParts parts = splitExp(x);
    return _mm_add_pd(_mm_mul_pd(parts.scale, parts.expm1OfRemainder),
                      _mm_sub_pd(parts.scale, load(constants().one)));
}

// Natural logarithm of positive finite doubles, accurate to about 2^-42 relative: x = 2^e m with m in
// [sqrt(1/2), sqrt(2)), ln m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| <= 0.172, by its odd series.
// Zero, negative, infinite and NaN inputs are left to the callers.
inline Double2 logPositiveDouble(Double2 x)
{
    const Constants& c = constants();
    const Bits2 bits = asBits(x);

    // Biased exponent as a double: the 11 exponent bits placed under the mantissa of 2^52.
    const Bits2 biased = _mm_srli_epi64(bits, 52);
    Double2 e = _mm_sub_pd(asDouble(_mm_or_si128(biased, asBits(load(c.twoTo52)))), load(c.twoTo52PlusBias));

    // The mantissa with the exponent of 1.0: in [1, 2).
    Double2 m = asDouble(
        _mm_or_si128(_mm_and_si128(bits, load(integerConstants().mantissaMask)), asBits(load(c.one))));
    const Double2 high = _mm_cmpge_pd(m, load(c.sqrtTwo));
    m = select(high, _mm_mul_pd(m, load(c.half)), m);
    e = _mm_add_pd(e, _mm_and_pd(high, load(c.one)));

    const Double2 s = _mm_div_pd(_mm_sub_pd(m, load(c.one)), _mm_add_pd(m, load(c.one)));
    const Double2 z = _mm_mul_pd(s, s);
    // (atanh(s) / s - 1) / z = sum of z^j / (2j + 3) for j = 0..6, by Estrin's scheme.
    const Pair* q = c.logCoefficients; // 1/3, 1/5, ... 1/15
    const Double2 z2 = _mm_mul_pd(z, z);
    const Double2 z4 = _mm_mul_pd(z2, z2);
    const auto linear = [z](const Pair& c0, const Pair& c1)
    { return _mm_add_pd(load(c0), _mm_mul_pd(load(c1), z)); };
    const Double2 b0 = _mm_add_pd(linear(q[0], q[1]), _mm_mul_pd(linear(q[2], q[3]), z2));
    const Double2 b1 = _mm_add_pd(linear(q[4], q[5]), _mm_mul_pd(load(q[6]), z2));
    const Double2 series = _mm_add_pd(b0, _mm_mul_pd(b1, z4));
    const Double2 twoS = _mm_add_pd(s, s);
    const Double2 logM = _mm_add_pd(twoS, _mm_mul_pd(twoS, _mm_mul_pd(z, series)));
    return _mm_add_pd(_mm_mul_pd(e, load(c.ln2)), logM);
}

// The logarithm's special inputs, per lane: 0 gives -inf, +inf gives +inf, negatives and NaN give NaN.
inline Double2 withLogSpecialValues(Double2 x, Double2 logOfX)
{
    const Constants& c = constants();
    const Double2 infinity = load(c.infinity);
    logOfX = select(_mm_cmpeq_pd(x, infinity), infinity, logOfX);
    logOfX = select(_mm_cmpeq_pd(x, _mm_setzero_pd()), _mm_xor_pd(infinity, load(c.signBit)), logOfX);
    return select(_mm_cmpnge_pd(x, _mm_setzero_pd()), load(c.notANumber), logOfX);
}
// Applies a function of double lanes to all four float lanes, as two independent halves.
template<class Function>
inline Float4 onFourLanes(Float4 x, Function function)
{
    const Double2 low = function(toDouble(x));
    const Double2 high = function(toDouble(_mm_movehl_ps(x, x)));
    return _mm_movelh_ps(toFloat(low), toFloat(high));
}

inline Float4 selectFloat(Float4 mask, Float4 a, Float4 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// log10's reduction and reconstruction in float lanes, as the C library composes log10: x = 2^k r with r
// in [1, 2) (in [1/2, 1) for x < 1), then log10 x = k log10(2)_high + (k log10(2)_low + log(r) / ln 10) in
// float arithmetic, with ln r correctly rounded. That float reconstruction costs up to 2 ulp (relative
// error below 2.5e-7), and it is what glibc's log10f computes, so the two agree bit for bit wherever
// glibc's own logf rounds correctly.
struct Log10Reduction
{
    Float4 reduced; // r
    Float4 k;       // the power of two, as a float
};

inline Log10Reduction reduceForLog10(Float4 x)
{
    // Denormals are scaled by 2^25 first (those that the processor does not already read as 0).
    const Bits2 denormal = _mm_cmplt_epi32(_mm_castps_si128(x), _mm_set1_epi32(0x00800000));
    const Bits2 bits =
        _mm_castps_si128(selectFloat(_mm_castsi128_ps(denormal), _mm_mul_ps(x, _mm_set1_ps(33554432.0f)), x));
    const Bits2 k =
        _mm_sub_epi32(_mm_srli_epi32(bits, 23),
                      _mm_add_epi32(_mm_set1_epi32(127), _mm_and_si128(denormal, _mm_set1_epi32(25))));
    const Bits2 below1 = _mm_srli_epi32(k, 31); // 1 where k < 0
    const Bits2 reducedBits = _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007fffff)),
                                           _mm_slli_epi32(_mm_sub_epi32(_mm_set1_epi32(0x7f), below1), 23));
    return {_mm_castsi128_ps(reducedBits), _mm_cvtepi32_ps(_mm_add_epi32(k, below1))};
}

inline Float4 finishLog10(Float4 x, Float4 k, Float4 logOfReduced)
{
    const Float4 log10Of2High = _mm_castsi128_ps(_mm_set1_epi32(0x3e9a2080)); // 0.30102920532
    const Float4 log10Of2Low = _mm_castsi128_ps(_mm_set1_epi32(0x355427db));  // 7.9034151668e-07
    const Float4 invLn10 = _mm_castsi128_ps(_mm_set1_epi32(0x3ede5bd9));      // 0.43429449201
    const Float4 z = _mm_add_ps(_mm_mul_ps(k, log10Of2Low), _mm_mul_ps(invLn10, logOfReduced));
    Float4 result = _mm_add_ps(z, _mm_mul_ps(k, log10Of2High));

    // Zero, infinity, negatives and NaN by the rules.
    const Float4 infinity = _mm_set1_ps(__builtin_inff());
    result = selectFloat(_mm_cmpeq_ps(x, infinity), infinity, result);
    result = selectFloat(_mm_cmpeq_ps(x, _mm_setzero_ps()), _mm_sub_ps(_mm_setzero_ps(), infinity), result);
    return selectFloat(_mm_cmpnge_ps(x, _mm_setzero_ps()), _mm_set1_ps(__builtin_nanf("")), result);
}
} // namespace Detail

// The functions on any x86-64 processor.
struct Sse2
{
    // e^x.
    static Float4 exp(Float4 x) { return Detail::onFourLanes(x, Detail::expDouble); }

    // 10^x.
    static Float4 exp10(Float4 x)
    {
        return Detail::onFourLanes(
            x, [](Double2 xd)
            { return Detail::expDouble(_mm_mul_pd(xd, Detail::load(Detail::constants().ln10))); });
    }

    // log10(x), rounded as the C library rounds it (see Detail::reduceForLog10).
    static Float4 log10(Float4 x)
    {
        const Detail::Log10Reduction reduction = Detail::reduceForLog10(x);
        const Float4 logOfReduced =
            Detail::onFourLanes(reduction.reduced, [](Double2 xd) { return Detail::logPositiveDouble(xd); });
        return Detail::finishLog10(x, reduction.k, logOfReduced);
    }

    // x^y for x >= 0 (the chain's use: a shaping curve on 0..1); x = 0 gives 0 for y > 0 and 1 for y = 0.
    static Float4 pow(Float4 x, Float4 y)
    {
        const auto half = [](Double2 xd, Double2 yd)
        {
            const Double2 logX = Detail::withLogSpecialValues(xd, Detail::logPositiveDouble(xd));
            // y ln x is NaN for y = 0 at x = 0 or +inf; x^0 is 1 there, as in the C library.
            const Double2 result = Detail::expDouble(_mm_mul_pd(yd, logX));
            return Detail::select(_mm_cmpeq_pd(yd, _mm_setzero_pd()), Detail::load(Detail::constants().one),
                                  result);
        };
        const Double2 low = half(Detail::toDouble(x), Detail::toDouble(y));
        const Double2 high =
            half(Detail::toDouble(_mm_movehl_ps(x, x)), Detail::toDouble(_mm_movehl_ps(y, y)));
        return _mm_movelh_ps(Detail::toFloat(low), Detail::toFloat(high));
    }

    // tanh(x) = sign(x) e / (e + 2) with e = e^(2|x|) - 1; beyond |x| = 20 it is 1 in float.
    static Float4 tanh(Float4 x)
    {
        return Detail::onFourLanes(x,
                                   [](Double2 xd)
                                   {
                                       const Detail::Constants& c = Detail::constants();
                                       const Double2 signMask = Detail::load(c.signBit);
                                       Double2 magnitude = _mm_andnot_pd(signMask, xd);
                                       const Double2 limit = Detail::load(c.tanhLimit);
                                       magnitude =
                                           Detail::select(_mm_cmpgt_pd(magnitude, limit), limit, magnitude);
                                       const Double2 e =
                                           Detail::expm1Double(_mm_add_pd(magnitude, magnitude));
                                       const Double2 t = _mm_div_pd(e, _mm_add_pd(e, Detail::load(c.two)));
                                       return _mm_or_pd(t, _mm_and_pd(signMask, xd));
                                   });
    }

    // sqrt(x), exact (the processor's own square root).
    static Float4 sqrt(Float4 x) { return _mm_sqrt_ps(x); }

    // Single::log10 and Single::exp10 over an array (see Avx2).
    static void log10InFloat(const Float4* x, Float4* result, int count);
    static void exp10InFloat(const Float4* x, Float4* result, int count);
};

namespace Detail
{
// log10 and exp10 in float arithmetic alone, written once for any width of GCC vector (four lanes here,
// eight in FastMathAvx2.h) with its integer vector of the same size; always inlined, so the code takes
// the width and instruction set of its caller. Vectors pass by reference: a 32-byte vector passed by
// value between code built with and without AVX would change the calling convention. Plain products and sums
// in a fixed order (no fused operations, see -ffp-contract=off in the build), so every build and processor
// gives the same bits.

// log10(x) for normal x, +inf, 0 (-inf), negatives and NaN (NaN). x = 2^e (1 + t) with 1 + t in
// [sqrt(1/2), sqrt(2)); ln(1 + t) = t - t^2/2 + t^3 P(t) with the classic minimax P of degree 8, by
// Estrin's scheme; the constants log10(e) and log10(2) each in a short high part (exact products) and a
// low part, the small terms added first. Relative error below 1.3e-7.
template<class Floats, class Ints>
[[gnu::always_inline]] inline void log10InFloat(const Floats& x, Floats& result)
{
    const Ints bits = (Ints)x;
    Ints e = ((bits >> 23) & 0xff) - 127;
    const Floats m = (Floats)((bits & 0x007fffff) | 0x3f800000);
    const Ints halved = m > 1.41421356f;
    e = e - halved; // + 1 where halved
    const Floats t = (halved ? m * 0.5f : m) - 1.0f;
    const Floats z = t * t;

    const Floats z2 = z * z;
    const Floats low =
        (3.3333331174e-1f + -2.4999993993e-1f * t) + (2.0000714765e-1f + -1.6668057665e-1f * t) * z;
    const Floats high =
        (1.4249322787e-1f + -1.2420140846e-1f * t) + (1.1676998740e-1f + -1.1514610310e-1f * t) * z;
    const Floats p = (low + high * z2) + 7.0376836292e-2f * (z2 * z2);
    const Floats y = t * (z * p) - 0.5f * z;

    const Floats ef = __builtin_convertvector(e, Floats);
    Floats sum = y * 7.00731903251827651129e-4f;
    sum = sum + t * 7.00731903251827651129e-4f;
    sum = sum + ef * 2.48745663981195213739e-4f;
    sum = sum + y * 4.3359375e-1f;
    sum = sum + t * 4.3359375e-1f;
    sum = sum + ef * 3.0078125e-1f;

    const float infinity = __builtin_inff();
    sum = x == infinity ? infinity : sum;
    sum = x == 0.0f ? -infinity : sum;
    result = !(x >= 0.0f) ? __builtin_nanf("") : sum;
}

// 10^x = 2^n 10^r with n = round(x log2(10)) and r = x - n log10(2) (in two parts, exact products),
// 10^r = 1 + r P(r) with the classic minimax P of degree 5, by Estrin's scheme; 10^0 is exactly 1.
// Relative error below 1.3e-7; beyond the float range +inf and 0; NaN stays NaN.
template<class Floats, class Ints>
[[gnu::always_inline]] inline void exp10InFloat(const Floats& input, Floats& result)
{
    // Comparisons are false for a NaN, so it passes both limits.
    Floats x = input > 39.0f ? 39.0f : input;
    x = x < -46.0f ? -46.0f : x;
    // Adding and subtracting 1.5 * 2^23 rounds to the nearest integer (ties to even).
    const Floats nf = (x * 3.32192809488736234787f + 12582912.0f) - 12582912.0f;
    Floats r = x - nf * 3.0078125e-1f;
    r = r - nf * 2.48745663981195213739e-4f;

    const Floats r2 = r * r;
    const Floats p =
        ((2.302585167056758f + 2.650948748208892f * r) + (2.034649854009453f + 1.171292686296281f * r) * r2) +
        (5.420251702225484e-1f + 2.063216740311022e-1f * r) * (r2 * r2);
    const Floats tenToR = 1.0f + r * p;

    // 2^n as two factors that stay in the normal range for every n here (a NaN gives a NaN 10^r).
    const Ints n = __builtin_convertvector(x == x ? nf : 0.0f, Ints);
    const Ints half = n >> 1;
    result = (tenToR * (Floats)((half + 127) << 23)) * (Floats)((n - half + 127) << 23);
}
} // namespace Detail

using Ints4 = int __attribute__((vector_size(16)));

// log10 and exp10 in float arithmetic (Detail::log10InFloat, exp10InFloat): a relative error of about 1e-7
// (about 1 ulp) where the functions above round correctly, at a fraction of their cost. Meant for values
// whose error passes into the output at the same size (the gain computer's level and gain, Crush's
// reading of the gain), not for the coefficients of recursions, where (1 - a) magnifies every ulp of a.
struct Single
{
    [[gnu::always_inline]] static Float4 log10(Float4 x)
    {
        Float4 result;
        Detail::log10InFloat<Float4, Ints4>(x, result);
        return result;
    }
    [[gnu::always_inline]] static Float4 exp10(Float4 x)
    {
        Float4 result;
        Detail::exp10InFloat<Float4, Ints4>(x, result);
        return result;
    }
};

inline void Sse2::log10InFloat(const Float4* x, Float4* result, int count)
{
    for (int i = 0; i < count; ++i)
        result[i] = Single::log10(x[i]);
}

inline void Sse2::exp10InFloat(const Float4* x, Float4* result, int count)
{
    for (int i = 0; i < count; ++i)
        result[i] = Single::exp10(x[i]);
}
} // namespace zoro::FastMath
