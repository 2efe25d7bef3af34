#pragma once

// FastMath's functions for processors with AVX2 and FMA: the four float lanes widen into one register of
// four doubles, and the polynomials run as fused multiply-adds. Same reductions, polynomials and special
// values as FastMath::Sse2; the fused steps round once where the SSE2 build rounds twice, so the two
// builds may differ in the last bit of a float result where the exact value lies next to a rounding
// boundary.
//
// Every function carries the AVX2/FMA target attribute, so this header is part of every translation unit
// and compiles on any x86-64 processor; callers must check the processor first (Avx2::isSupported) and
// call them from code built for the same target, where they inline.
#include "dsp/FastMath.h"

#include <immintrin.h>

#define ZORO_TARGET_AVX2 __attribute__((target("avx2,fma")))

namespace zoro::FastMath
{
namespace Avx2Detail
{
using Double4 = __m256d;
using Bits4 = __m256i;

ZORO_TARGET_AVX2 inline Double4 splat(double value)
{
    return _mm256_set1_pd(value);
}
ZORO_TARGET_AVX2 inline Double4 asDouble(Bits4 bits)
{
    return _mm256_castsi256_pd(bits);
}
ZORO_TARGET_AVX2 inline Bits4 asBits(Double4 value)
{
    return _mm256_castpd_si256(value);
}
ZORO_TARGET_AVX2 inline Double4 select(Double4 mask, Double4 a, Double4 b)
{
    return _mm256_blendv_pd(b, a, mask);
}

// e^r - 1 and 2^k for x = k ln 2 + r, |r| <= ln 2 / 2, with the degree-9 Taylor polynomial (relative
// truncation error below 2^-36) by Estrin's scheme.
struct ExpParts
{
    Double4 expm1OfRemainder;
    Double4 scale;
};

ZORO_TARGET_AVX2 inline ExpParts splitExp(Double4 x)
{
    using namespace Detail;
    // Beyond +-708 the result over- or underflows any float anyway; minpd and maxpd return their second
    // operand when either is NaN, so a NaN passes.
    x = _mm256_max_pd(splat(-708.0), _mm256_min_pd(splat(708.0), x));
    const Double4 shifted = _mm256_fmadd_pd(x, splat(kLog2e), splat(kRoundingShifter));
    const Double4 k = _mm256_sub_pd(shifted, splat(kRoundingShifter));
    const Double4 r = _mm256_fnmadd_pd(k, splat(kLn2), x);

    // The low bits of the shifted number are k; k + 1023 is the biased exponent of 2^k.
    const Bits4 exponent = _mm256_slli_epi64(_mm256_add_epi64(asBits(shifted), _mm256_set1_epi64x(1023)), 52);

    const Double4 r2 = _mm256_mul_pd(r, r);
    const Double4 r4 = _mm256_mul_pd(r2, r2);
    const Double4 a0 = _mm256_fmadd_pd(splat(1.0 / 2.0), r, splat(1.0));
    const Double4 a1 = _mm256_fmadd_pd(splat(1.0 / 24.0), r, splat(1.0 / 6.0));
    const Double4 a2 = _mm256_fmadd_pd(splat(1.0 / 720.0), r, splat(1.0 / 120.0));
    const Double4 a3 = _mm256_fmadd_pd(splat(1.0 / 40320.0), r, splat(1.0 / 5040.0));
    const Double4 b0 = _mm256_fmadd_pd(a1, r2, a0);
    const Double4 b1 = _mm256_fmadd_pd(_mm256_fmadd_pd(splat(1.0 / 362880.0), r2, a3), r2, a2);
    const Double4 p = _mm256_fmadd_pd(b1, r4, b0);
    return {_mm256_mul_pd(p, r), asDouble(exponent)};
}

ZORO_TARGET_AVX2 inline Double4 expDouble(Double4 x)
{
    const ExpParts parts = splitExp(x);
    return _mm256_fmadd_pd(parts.scale, parts.expm1OfRemainder, parts.scale);
}

ZORO_TARGET_AVX2 inline Double4 expm1Double(Double4 x)
{
    const ExpParts parts = splitExp(x);
    return _mm256_fmadd_pd(parts.scale, parts.expm1OfRemainder, _mm256_sub_pd(parts.scale, splat(1.0)));
}

// ln x of positive finite doubles: x = 2^e m with m in [sqrt(1/2), sqrt(2)), ln m = 2 atanh(s) with
// s = (m - 1) / (m + 1), by its odd series (relative error about 2^-42).
ZORO_TARGET_AVX2 inline Double4 logPositiveDouble(Double4 x)
{
    using namespace Detail;
    const Bits4 bits = asBits(x);
    const Double4 twoTo52 = splat(4503599627370496.0);
    Double4 e = _mm256_sub_pd(asDouble(_mm256_or_si256(_mm256_srli_epi64(bits, 52), asBits(twoTo52))),
                              splat(4503599627370496.0 + 1023.0));
    Double4 m = asDouble(_mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi64x(0x000fffffffffffffLL)),
                                         asBits(splat(1.0))));
    const Double4 high = _mm256_cmp_pd(m, splat(2.0 * kSqrtHalf), _CMP_GE_OQ);
    m = select(high, _mm256_mul_pd(m, splat(0.5)), m);
    e = _mm256_add_pd(e, _mm256_and_pd(high, splat(1.0)));

    const Double4 s = _mm256_div_pd(_mm256_sub_pd(m, splat(1.0)), _mm256_add_pd(m, splat(1.0)));
    const Double4 z = _mm256_mul_pd(s, s);
    const Double4 z2 = _mm256_mul_pd(z, z);
    const Double4 z4 = _mm256_mul_pd(z2, z2);
    const Double4 b0 = _mm256_fmadd_pd(_mm256_fmadd_pd(splat(1.0 / 9.0), z, splat(1.0 / 7.0)), z2,
                                       _mm256_fmadd_pd(splat(1.0 / 5.0), z, splat(1.0 / 3.0)));
    const Double4 b1 =
        _mm256_fmadd_pd(splat(1.0 / 15.0), z2, _mm256_fmadd_pd(splat(1.0 / 13.0), z, splat(1.0 / 11.0)));
    const Double4 series = _mm256_fmadd_pd(b1, z4, b0);
    const Double4 twoS = _mm256_add_pd(s, s);
    const Double4 logM = _mm256_fmadd_pd(twoS, _mm256_mul_pd(z, series), twoS);
    return _mm256_fmadd_pd(e, splat(kLn2), logM);
}

ZORO_TARGET_AVX2 inline Double4 withLogSpecialValues(Double4 x, Double4 logOfX)
{
    const Double4 infinity = splat(__builtin_inf());
    logOfX = select(_mm256_cmp_pd(x, infinity, _CMP_EQ_OQ), infinity, logOfX);
    logOfX = select(_mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_EQ_OQ), splat(-__builtin_inf()), logOfX);
    return select(_mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_NGE_UQ), splat(__builtin_nan("")), logOfX);
}

ZORO_TARGET_AVX2 inline Double4 toDouble(Float4 x)
{
    return _mm256_cvtps_pd(x);
}
ZORO_TARGET_AVX2 inline Float4 toFloat(Double4 x)
{
    return _mm256_cvtpd_ps(x);
}
} // namespace Avx2Detail

// The functions on processors with AVX2 and FMA.
struct Avx2
{
    // Safe before static constructors have run.
    static bool isSupported()
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }

    ZORO_TARGET_AVX2 static Float4 exp(Float4 x)
    {
        using namespace Avx2Detail;
        return toFloat(expDouble(toDouble(x)));
    }

    ZORO_TARGET_AVX2 static Float4 exp10(Float4 x)
    {
        using namespace Avx2Detail;
        return toFloat(expDouble(_mm256_mul_pd(toDouble(x), splat(Detail::kLn10))));
    }

    ZORO_TARGET_AVX2 static Float4 log10(Float4 x)
    {
        using namespace Avx2Detail;
        const Detail::Log10Reduction reduction = Detail::reduceForLog10(x);
        return Detail::finishLog10(x, reduction.k, toFloat(logPositiveDouble(toDouble(reduction.reduced))));
    }

    ZORO_TARGET_AVX2 static Float4 pow(Float4 x, Float4 y)
    {
        using namespace Avx2Detail;
        const Double4 xd = toDouble(x);
        const Double4 yd = toDouble(y);
        const Double4 logX = withLogSpecialValues(xd, logPositiveDouble(xd));
        const Double4 result = expDouble(_mm256_mul_pd(yd, logX));
        return toFloat(select(_mm256_cmp_pd(yd, _mm256_setzero_pd(), _CMP_EQ_OQ), splat(1.0), result));
    }

    ZORO_TARGET_AVX2 static Float4 tanh(Float4 x)
    {
        using namespace Avx2Detail;
        const Double4 xd = toDouble(x);
        const Double4 signMask = splat(-0.0);
        Double4 magnitude = _mm256_andnot_pd(signMask, xd);
        magnitude = select(_mm256_cmp_pd(magnitude, splat(20.0), _CMP_GT_OQ), splat(20.0), magnitude);
        const Double4 e = expm1Double(_mm256_add_pd(magnitude, magnitude));
        const Double4 t = _mm256_div_pd(e, _mm256_add_pd(e, splat(2.0)));
        return toFloat(_mm256_or_pd(t, _mm256_and_pd(signMask, xd)));
    }

    ZORO_TARGET_AVX2 static Float4 sqrt(Float4 x) { return _mm_sqrt_ps(x); }

    // Single::log10 and Single::exp10 over an array, eight lanes at a time (the same bits).
    ZORO_TARGET_AVX2 static void log10InFloat(const Float4* x, Float4* result, int count)
    {
        overArray<Detail::log10InFloat<Float8, Ints8>, Single::log10>(x, result, count);
    }

    ZORO_TARGET_AVX2 static void exp10InFloat(const Float4* x, Float4* result, int count)
    {
        overArray<Detail::exp10InFloat<Float8, Ints8>, Single::exp10>(x, result, count);
    }

private:
    using Float8 = __m256;
    using Ints8 = int __attribute__((vector_size(32)));

    // Pairs of four-lane values as eight lanes, and a last odd one on its own.
    template<void (*eightLanes)(const Float8&, Float8&), Float4 (*fourLanes)(Float4)>
    ZORO_TARGET_AVX2 static void overArray(const Float4* x, Float4* result, int count)
    {
        int i = 0;
        for (; i + 2 <= count; i += 2)
        {
            const Float8 value = _mm256_loadu_ps(reinterpret_cast<const float*>(x + i));
            Float8 y;
            eightLanes(value, y);
            _mm256_storeu_ps(reinterpret_cast<float*>(result + i), y);
        }
        if (i < count)
            result[i] = fourLanes(x[i]);
    }
};
} // namespace zoro::FastMath
