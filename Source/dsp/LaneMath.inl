// The transcendental functions of the chain's fast form, without tables, written once over the lane types
// of Lanes.inl and compiled once per instruction set (ForEachInstructionSet.inl).
//
// Correctly rounded functions (exp, exp10, pow, tanh): the float lanes widen into double lanes, a range
// reduction and a polynomial whose truncation error is below 2^-36 run in double precision, and the result
// rounds once to float. It is therefore the correctly rounded float in all but the rare cases where the
// exact value lies within about 2^-12 ulp of a rounding boundary, where it may be the neighbouring float.
// Where the instruction set has fused multiply-adds the polynomials use them, so builds may differ in the
// last bit of such a result.
//
// Float-precision functions (log10InFloat, exp10InFloat): float arithmetic alone, about 1 ulp, plain
// products and sums in a fixed order, so every build gives the same bits. Meant for values whose error
// passes into the output at the same size (the gain computer's level and gain, Crush's reading of the
// gain), not for the coefficients of recursions, where (1 - a) magnifies every ulp of a.
//
// Special values follow the C library: NaN stays NaN, exp of +inf is +inf and of -inf is 0, log10 of 0
// is -inf and of a negative number NaN, tanh of +-inf is +-1, pow(0, y > 0) is 0. Results that underflow
// the float range become 0 (the chain runs with denormals flushed to zero).
#include "dsp/Lanes.inl"

namespace LaneMath
{
namespace Detail
{
constexpr double kLn2 = 0.6931471805599453094;
constexpr double kLog2e = 1.4426950408889634074;
constexpr double kLn10 = 2.3025850929940456840;
constexpr double kSqrtTwo = 1.4142135623730950488;

// Adding then subtracting 1.5 * 2^52 rounds a double below 2^51 in magnitude to the nearest integer,
// which the low bits of the sum then hold as a two's-complement number.
constexpr double kRoundingShifter = 6755399441055744.0;

// Every lane set to one value (minus +0, so that -0 stays -0).
[[gnu::always_inline]] inline Doubles doubles(double value)
{
    return value - Doubles{};
}

// e^r - 1 and 2^k for x = k ln 2 + r, |r| <= ln 2 / 2. The Taylor polynomial of degree 9 leaves a
// relative truncation error below 2^-36 on that interval; Estrin's scheme keeps its dependency chains
// short.
struct ExpParts
{
    Doubles expm1OfRemainder;
    Doubles scale;
};

[[gnu::always_inline]] inline ExpParts splitExp(Doubles x)
{
    // Beyond +-708 the result over- or underflows any float anyway; limited there, 2^k is exact. The
    // comparisons are false for a NaN, which passes.
    x = x > 708.0 ? 708.0 : x;
    x = x < -708.0 ? -708.0 : x;

    const Doubles shifted = fusedMultiplyAdd(x, doubles(kLog2e), doubles(kRoundingShifter));
    const Doubles k = shifted - kRoundingShifter;
    const Doubles r = fusedMultiplyAdd(-k, doubles(kLn2), x);

    // The low bits of the shifted number are k; k + 1023 is the biased exponent of 2^k.
    const Doubles scale = (Doubles)(((Longs)shifted + 1023) << 52);

    const Doubles r2 = r * r;
    const Doubles r4 = r2 * r2;
    const Doubles a0 = fusedMultiplyAdd(doubles(1.0 / 2.0), r, doubles(1.0));
    const Doubles a1 = fusedMultiplyAdd(doubles(1.0 / 24.0), r, doubles(1.0 / 6.0));
    const Doubles a2 = fusedMultiplyAdd(doubles(1.0 / 720.0), r, doubles(1.0 / 120.0));
    const Doubles a3 = fusedMultiplyAdd(doubles(1.0 / 40320.0), r, doubles(1.0 / 5040.0));
    const Doubles b0 = fusedMultiplyAdd(a1, r2, a0);
    const Doubles b1 = fusedMultiplyAdd(fusedMultiplyAdd(doubles(1.0 / 362880.0), r2, a3), r2, a2);
    const Doubles p = fusedMultiplyAdd(b1, r4, b0);
    return {p * r, scale};
}

// e^x for |x| <= 1/16 without a range reduction: the Taylor polynomial of degree 7, relative truncation
// error below 2^-47 there, by Estrin's scheme.
[[gnu::always_inline]] inline Doubles expNearZeroDouble(Doubles x)
{
    const Doubles x2 = x * x;
    const Doubles x4 = x2 * x2;
    const Doubles a0 = fusedMultiplyAdd(x, doubles(1.0), doubles(1.0));
    const Doubles a1 = fusedMultiplyAdd(x, doubles(1.0 / 6.0), doubles(1.0 / 2.0));
    const Doubles a2 = fusedMultiplyAdd(x, doubles(1.0 / 120.0), doubles(1.0 / 24.0));
    const Doubles a3 = fusedMultiplyAdd(x, doubles(1.0 / 5040.0), doubles(1.0 / 720.0));
    return fusedMultiplyAdd(fusedMultiplyAdd(a3, x2, a2), x4, fusedMultiplyAdd(a1, x2, a0));
}

[[gnu::always_inline]] inline Doubles expDouble(Doubles x)
{
    const ExpParts parts = splitExp(x);
    return fusedMultiplyAdd(parts.scale, parts.expm1OfRemainder, parts.scale);
}

// e^x - 1 without the cancellation near 0.
[[gnu::always_inline]] inline Doubles expm1Double(Doubles x)
{
    const ExpParts parts = splitExp(x);
    return fusedMultiplyAdd(parts.scale, parts.expm1OfRemainder, parts.scale - 1.0);
}

// Natural logarithm of positive finite doubles, accurate to about 2^-42 relative: x = 2^e m with m in
// [sqrt(1/2), sqrt(2)), ln m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| <= 0.172, by its odd series.
// Zero, negative, infinite and NaN inputs are left to withLogSpecialValues.
[[gnu::always_inline]] inline Doubles logPositiveDouble(Doubles x)
{
    constexpr double twoTo52 = 4503599627370496.0;
    const Longs bits = (Longs)x;

    // Biased exponent as a double: the 11 exponent bits placed under the mantissa of 2^52.
    Doubles e = (Doubles)((bits >> 52) | (Longs)doubles(twoTo52)) - (twoTo52 + 1023.0);

    // The mantissa with the exponent of 1.0: in [1, 2), halved above sqrt(2).
    Doubles m = (Doubles)((bits & 0x000fffffffffffffLL) | (Longs)doubles(1.0));
    const Longs high = m >= kSqrtTwo;
    m = high ? m * 0.5 : m;
    e = high ? e + 1.0 : e;

    const Doubles s = (m - 1.0) / (m + 1.0);
    const Doubles z = s * s;
    const Doubles z2 = z * z;
    const Doubles z4 = z2 * z2;
    // (atanh(s) / s - 1) / z = sum of z^j / (2j + 3) for j = 0..6.
    const Doubles b0 = fusedMultiplyAdd(fusedMultiplyAdd(doubles(1.0 / 9.0), z, doubles(1.0 / 7.0)), z2,
                                        fusedMultiplyAdd(doubles(1.0 / 5.0), z, doubles(1.0 / 3.0)));
    const Doubles b1 = fusedMultiplyAdd(doubles(1.0 / 15.0), z2,
                                        fusedMultiplyAdd(doubles(1.0 / 13.0), z, doubles(1.0 / 11.0)));
    const Doubles series = fusedMultiplyAdd(b1, z4, b0);
    const Doubles twoS = s + s;
    const Doubles logM = fusedMultiplyAdd(twoS, z * series, twoS);
    return fusedMultiplyAdd(e, doubles(kLn2), logM);
}

// The logarithm's special inputs, per lane: 0 gives -inf, +inf gives +inf, negatives and NaN give NaN.
[[gnu::always_inline]] inline Doubles withLogSpecialValues(Doubles x, Doubles logOfX)
{
    const double infinity = __builtin_inf();
    logOfX = x == infinity ? infinity : logOfX;
    logOfX = x == 0.0 ? -infinity : logOfX;
    return !(x >= 0.0) ? __builtin_nan("") : logOfX;
}

// tanh(x) = sign(x) e / (e + 2) with e = e^(2|x|) - 1; beyond |x| = 20 it is 1 in float.
[[gnu::always_inline]] inline Doubles tanhDouble(Doubles x)
{
    const Longs sign = (Longs)x & (Longs)doubles(-0.0);
    Doubles magnitude = (Doubles)((Longs)x & ~(Longs)doubles(-0.0));
    magnitude = magnitude > 20.0 ? 20.0 : magnitude;
    const Doubles e = expm1Double(magnitude + magnitude);
    return (Doubles)((Longs)(e / (e + 2.0)) | sign);
}

// x^y for x >= 0 (the chain's use: a shaping curve on 0..1); x = 0 gives 0 for y > 0 and 1 for y = 0.
[[gnu::always_inline]] inline Doubles powDouble(Doubles x, Doubles y)
{
    const Doubles logX = withLogSpecialValues(x, logPositiveDouble(x));
    // y ln x is NaN for y = 0 at x = 0 or +inf; x^0 is 1 there, as in the C library.
    return y == 0.0 ? 1.0 : expDouble(y * logX);
}

[[gnu::always_inline]] inline Doubles exp10Double(Doubles x)
{
    return expDouble(x * kLn10);
}

// A function of double lanes applied to all float lanes, as two independent halves.
template<Doubles (*function)(Doubles)>
[[gnu::always_inline]] inline Floats inDoublePrecision(Floats x)
{
    return halvesToFloats(function(lowHalfToDoubles(x)), function(highHalfToDoubles(x)));
}
} // namespace Detail

// e^x, correctly rounded (see above).
[[gnu::always_inline]] inline Floats exp(Floats x)
{
    return Detail::inDoublePrecision<Detail::expDouble>(x);
}

// e^x for |x| <= 1/16 (the coefficients of one-pole filters at audio rates), correctly rounded, at about
// half the cost of exp. Larger arguments give wrong results.
[[gnu::always_inline]] inline Floats expNearZero(Floats x)
{
    return Detail::inDoublePrecision<Detail::expNearZeroDouble>(x);
}

// The largest |x| that expNearZero takes.
constexpr float kExpNearZeroLimit = 0.0625f;

// 10^x, correctly rounded.
[[gnu::always_inline]] inline Floats exp10(Floats x)
{
    return Detail::inDoublePrecision<Detail::exp10Double>(x);
}

// tanh(x), correctly rounded.
[[gnu::always_inline]] inline Floats tanh(Floats x)
{
    return Detail::inDoublePrecision<Detail::tanhDouble>(x);
}

// x^y for x >= 0, correctly rounded.
[[gnu::always_inline]] inline Floats pow(Floats x, Floats y)
{
    return halvesToFloats(Detail::powDouble(lowHalfToDoubles(x), lowHalfToDoubles(y)),
                          Detail::powDouble(highHalfToDoubles(x), highHalfToDoubles(y)));
}

// log10(x) in float arithmetic, for normal x, +inf, 0 (-inf), negatives and NaN (NaN). x = 2^e (1 + t)
// with 1 + t in [sqrt(1/2), sqrt(2)); ln(1 + t) = t - t^2/2 + t^3 P(t) with the classic minimax P of
// degree 8, by Estrin's scheme; the constants log10(e) and log10(2) each in a short high part (exact
// products) and a low part, the small terms added first. Relative error below 1.3e-7.
[[gnu::always_inline]] inline Floats log10InFloat(Floats x)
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
    return !(x >= 0.0f) ? __builtin_nanf("") : sum;
}

// 10^x in float arithmetic: 2^n 10^r with n = round(x log2(10)) and r = x - n log10(2) (in two parts,
// exact products), 10^r = 1 + r P(r) with the classic minimax P of degree 5, by Estrin's scheme; 10^0 is
// exactly 1. Relative error below 1.3e-7; beyond the float range +inf and 0; NaN stays NaN.
[[gnu::always_inline]] inline Floats exp10InFloat(Floats input)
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
    return (tenToR * (Floats)((half + 127) << 23)) * (Floats)((n - half + 127) << 23);
}
// e^x for |x| <= 1/16 in float arithmetic: 1 + x Q(x) with Q the Taylor polynomial of (e^x - 1) / x of
// degree 5 (truncation below 1e-10), the rounding of the final sum dominating: within about 0.6 ulp.
// Larger arguments give wrong results.
[[gnu::always_inline]] inline Floats expNearZeroInFloat(Floats x)
{
    const Floats q =
        1.0f +
        x * (0.5f + x * (1.0f / 6.0f + x * (1.0f / 24.0f + x * (1.0f / 120.0f + x * (1.0f / 720.0f)))));
    return 1.0f + x * q;
}
} // namespace LaneMath
