#pragma once

#include <emmintrin.h> // SSE2, part of every x86-64 processor

// Vectorised exp, exp10, log10, pow, tanh and sqrt for the signal chain's fast form, two lanes at a time
// (one per channel), on any x86-64 processor and without tables.
//
// Each function takes its float arguments in the low two lanes of an SSE register, works in double
// precision (range reduction and a polynomial whose truncation error is below 2^-40) and rounds once to
// float. The result is therefore the correctly rounded float in all but the rare cases where the exact
// value lies within about 2^-16 ulp of a rounding boundary, where it may be the neighbouring float:
// relative error at most 2^-24 (6e-8) plus that sliver, as close as glibc's own float functions come.
// The upper two lanes of results are unspecified.
//
// Special values follow the C library: NaN stays NaN, exp of +inf is +inf and of -inf is 0, log10 of 0
// is -inf and of a negative number NaN, tanh of +-inf is +-1, pow(0, y > 0) is 0. Results that underflow
// the float range become 0 (the chain runs with denormals flushed to zero).
namespace FastMath
{
using Float4 = __m128;   // four float lanes; the functions use the low two
using Double2 = __m128d; // two double lanes
using Bits2 = __m128i;   // the same 128 bits as integers

namespace Detail
{
inline Double2 splat(double value)
{
    return _mm_set1_pd(value);
}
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

// e^x - 1 and 2^k for a double x, with x = k ln 2 + r and |r| <= ln 2 / 2. The Taylor polynomial of
// degree 10 leaves a relative truncation error below 2^-41 on that interval.
struct ExpParts
{
    Double2 expm1OfRemainder; // e^r - 1
    Double2 scale;            // 2^k
};

inline ExpParts splitExp(Double2 x)
{
    // Beyond +-708 the result over- or underflows any float anyway; keeping k within the double exponent
    // range makes 2^k exact. The comparisons leave a NaN untouched.
    const Double2 limit = splat(708.0);
    x = select(_mm_cmpgt_pd(x, limit), limit, x);
    x = select(_mm_cmplt_pd(x, -limit), -limit, x);

    const Double2 shifted = _mm_add_pd(_mm_mul_pd(x, splat(kLog2e)), splat(kRoundingShifter));
    const Double2 k = _mm_sub_pd(shifted, splat(kRoundingShifter));
    const Double2 r = _mm_sub_pd(x, _mm_mul_pd(k, splat(kLn2)));

    // The low 12 bits of the shifted number are k modulo 4096; k + 1023 is the biased exponent of 2^k.
    const Bits2 exponent = _mm_slli_epi64(_mm_add_epi64(asBits(shifted), _mm_set1_epi64x(1023)), 52);

    Double2 p = splat(1.0 / 3628800.0);
    p = _mm_add_pd(_mm_mul_pd(p, r), splat(1.0 / 362880.0));
    p = _mm_add_pd(_mm_mul_pd(p, r), splat(1.0 / 40320.0));
    p = _mm_add_pd(_mm_mul_pd(p, r), splat(1.0 / 5040.0));
    p = _mm_add_pd(_mm_mul_pd(p, r), splat(1.0 / 720.0));
    p = _mm_add_pd(_mm_mul_pd(p, r), splat(1.0 / 120.0));
    p = _mm_add_pd(_mm_mul_pd(p, r), splat(1.0 / 24.0));
    p = _mm_add_pd(_mm_mul_pd(p, r), splat(1.0 / 6.0));
    p = _mm_add_pd(_mm_mul_pd(p, r), splat(0.5));
    p = _mm_add_pd(_mm_mul_pd(p, r), splat(1.0));
    return {_mm_mul_pd(p, r), asDouble(exponent)};
}

// e^x in double lanes, accurate to about 2^-41 relative (enough for a float result).
inline Double2 expDouble(Double2 x)
{
    const ExpParts parts = splitExp(x);
    return _mm_add_pd(parts.scale, _mm_mul_pd(parts.scale, parts.expm1OfRemainder));
}

// e^x - 1 without the cancellation near 0.
inline Double2 expm1Double(Double2 x)
{
    const ExpParts parts = splitExp(x);
    return _mm_add_pd(_mm_mul_pd(parts.scale, parts.expm1OfRemainder), _mm_sub_pd(parts.scale, splat(1.0)));
}

// Natural logarithm of positive finite doubles, accurate to about 2^-42 relative: x = 2^e m with m in
// [sqrt(1/2), sqrt(2)), ln m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| <= 0.172, by its odd series.
// Zero, negative, infinite and NaN inputs are left to the callers.
inline Double2 logPositiveDouble(Double2 x)
{
    const Bits2 bits = asBits(x);
    const Bits2 mantissaMask = _mm_set1_epi64x(0x000fffffffffffffLL);
    const Bits2 oneBits = _mm_set1_epi64x(0x3ff0000000000000LL);

    // Biased exponent as a double: the 11 exponent bits placed under the mantissa of 2^52.
    const Bits2 biased = _mm_srli_epi64(bits, 52);
    const Bits2 twoTo52Bits = _mm_set1_epi64x(0x4330000000000000LL);
    Double2 e = _mm_sub_pd(asDouble(_mm_or_si128(biased, twoTo52Bits)), splat(4503599627370496.0 + 1023.0));

    Double2 m = asDouble(_mm_or_si128(_mm_and_si128(bits, mantissaMask), oneBits)); // in [1, 2)
    const Double2 high = _mm_cmpge_pd(m, splat(2.0 * kSqrtHalf));
    m = select(high, _mm_mul_pd(m, splat(0.5)), m);
    e = _mm_add_pd(e, _mm_and_pd(high, splat(1.0)));

    const Double2 s = _mm_div_pd(_mm_sub_pd(m, splat(1.0)), _mm_add_pd(m, splat(1.0)));
    const Double2 z = _mm_mul_pd(s, s);
    Double2 q = splat(1.0 / 15.0);
    q = _mm_add_pd(_mm_mul_pd(q, z), splat(1.0 / 13.0));
    q = _mm_add_pd(_mm_mul_pd(q, z), splat(1.0 / 11.0));
    q = _mm_add_pd(_mm_mul_pd(q, z), splat(1.0 / 9.0));
    q = _mm_add_pd(_mm_mul_pd(q, z), splat(1.0 / 7.0));
    q = _mm_add_pd(_mm_mul_pd(q, z), splat(1.0 / 5.0));
    q = _mm_add_pd(_mm_mul_pd(q, z), splat(1.0 / 3.0));
    const Double2 twoS = _mm_add_pd(s, s);
    const Double2 logM = _mm_add_pd(twoS, _mm_mul_pd(twoS, _mm_mul_pd(z, q)));
    return _mm_add_pd(_mm_mul_pd(e, splat(kLn2)), logM);
}

// The logarithm's special inputs, per lane: 0 gives -inf, +inf gives +inf, negatives and NaN give NaN.
inline Double2 withLogSpecialValues(Double2 x, Double2 logOfX)
{
    const Double2 infinity = splat(__builtin_inf());
    logOfX = select(_mm_cmpeq_pd(x, infinity), infinity, logOfX);
    logOfX = select(_mm_cmpeq_pd(x, _mm_setzero_pd()), -infinity, logOfX);
    return select(_mm_cmpnge_pd(x, _mm_setzero_pd()), splat(__builtin_nan("")), logOfX);
}
} // namespace Detail

// e^x.
inline Float4 exp(Float4 x)
{
    return Detail::toFloat(Detail::expDouble(Detail::toDouble(x)));
}

// 10^x.
inline Float4 exp10(Float4 x)
{
    return Detail::toFloat(Detail::expDouble(_mm_mul_pd(Detail::toDouble(x), Detail::splat(Detail::kLn10))));
}

// log10(x).
inline Float4 log10(Float4 x)
{
    const Double2 xd = Detail::toDouble(x);
    const Double2 logX = Detail::withLogSpecialValues(xd, Detail::logPositiveDouble(xd));
    return Detail::toFloat(_mm_mul_pd(logX, Detail::splat(Detail::kInvLn10)));
}

// x^y for x >= 0 (the chain's use: a shaping curve on 0..1); x = 0 gives 0 for y > 0 and 1 for y = 0.
inline Float4 pow(Float4 x, Float4 y)
{
    const Double2 xd = Detail::toDouble(x);
    const Double2 yd = Detail::toDouble(y);
    const Double2 logX = Detail::withLogSpecialValues(xd, Detail::logPositiveDouble(xd));
    // y ln x is NaN for y = 0 at x = 0 or +inf; x^0 is 1 there, as in the C library.
    const Double2 product = _mm_mul_pd(yd, logX);
    const Double2 result = Detail::expDouble(product);
    return Detail::toFloat(Detail::select(_mm_cmpeq_pd(yd, _mm_setzero_pd()), Detail::splat(1.0), result));
}

// tanh(x) = sign(x) e / (e + 2) with e = e^(2|x|) - 1; beyond |x| = 20 it is 1 in float.
inline Float4 tanh(Float4 x)
{
    const Double2 xd = Detail::toDouble(x);
    const Double2 signMask = Detail::splat(-0.0);
    Double2 magnitude = _mm_andnot_pd(signMask, xd);
    const Double2 limit = Detail::splat(20.0);
    magnitude = Detail::select(_mm_cmpgt_pd(magnitude, limit), limit, magnitude);
    const Double2 e = Detail::expm1Double(_mm_add_pd(magnitude, magnitude));
    const Double2 t = _mm_div_pd(e, _mm_add_pd(e, Detail::splat(2.0)));
    return Detail::toFloat(_mm_or_pd(t, _mm_and_pd(signMask, xd)));
}

// sqrt(x), exact (the processor's own square root), all four lanes.
inline Float4 sqrt(Float4 x)
{
    return _mm_sqrt_ps(x);
}
} // namespace FastMath
