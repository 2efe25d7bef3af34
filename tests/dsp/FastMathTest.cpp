// Error bounds of the vectorised functions over the domains the chain uses, against long double, and
// the C library's special values, for both builds (the AVX2 one where the processor has it).
#include "dsp/FastMath.h"
#include "dsp/FastMathAvx2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <math.h>
#include <string>
#include <type_traits>
#include <xmmintrin.h>

using namespace zoro;

namespace
{
// A correctly rounded float is within 2^-24 relative of the exact value; allow a sliver more for the
// rare result next to a rounding boundary. log10 rounds as the C library's does, within 2.1 ulp. The
// float-precision log10 and exp10 stay within about 2 ulp.
constexpr double kMaxRelativeError = 6.0e-8;
// 2.1 units in the last place, each at most 2^-23 of the value, come to about 2.5e-7.
constexpr double kMaxLog10RelativeError = 2.5e-7;
// Tighter than the log10 bound above, so Single is held to a smaller log10 error than the two
// builds are.
constexpr double kMaxSingleRelativeError = 1.5e-7;

float lane0(FastMath::Float4 v)
{
    return _mm_cvtss_f32(v);
}
// Copies lane 1 into every position first, because the extraction reads only the lowest lane.
float lane1(FastMath::Float4 v)
{
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
}

// The chain runs with denormals flushed to zero; so do these tests.
class FlushDenormals
{
public:
    // Sets flush-to-zero for results and denormals-are-zero for inputs, leaving the rounding mode
    // and exception masks as they were.
    FlushDenormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040); }
    // Puts the mode back even when an assertion leaves the test early, so later tests in the same
    // thread are unaffected.
    ~FlushDenormals() { _mm_setcsr(saved); }

private:
    unsigned int saved;
};

// One row of an error table: a vector function, its long double counterpart and the interval to
// walk. Plain function pointers suffice because the lambdas in the tables capture nothing.
struct Domain
{
    const char* name;
    FastMath::Float4 (*fast)(FastMath::Float4);
    long double (*exact)(long double);
    float lo, hi;
    // A row that names no bound gets the strictest one.
    double bound = kMaxRelativeError;
};

// The largest relative error over evenly spaced points of [lo, hi], both lanes, results in the normal
// float range only (smaller ones flush to zero, as the C library's do in this mode).
double largestRelativeError(const Domain& domain, int points)
{
    double largest = 0.0;
    for (int i = 0; i < points; ++i)
    {
        // The first lane climbs from lo while the second falls from hi: three points on [0, 1]
        // give the pairs (0, 1), (0.5, 0.5) and (1, 0). The fraction is formed in double before
        // narrowing. At least two points are needed, or the divisor is 0.
        const float x0 = domain.lo + (domain.hi - domain.lo) * (float)((double)i / (points - 1));
        const float x1 = domain.hi - (domain.hi - domain.lo) * (float)((double)i / (points - 1));
        const auto result = domain.fast(_mm_setr_ps(x0, x1, 0.0f, 0.0f));
        for (const auto& [x, y] : {std::pair{x0, lane0(result)}, std::pair{x1, lane1(result)}})
        {
            // Evaluated at the float actually passed in, so the rounding of the sample point is
            // not counted as the function's error.
            const long double exact = domain.exact((long double)x);
            // This also drops exact zeros, such as log10(1) or tanh(0), which would divide by
            // zero.
            if (std::fabs(exact) < (long double)std::numeric_limits<float>::min())
                continue;
            largest = std::max(largest, (double)std::fabs(((long double)y - exact) / exact));
        }
    }
    return largest;
}

// Runs each typed test once per build, with the same expectations for both.
template<class Math>
class FastMathBuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a processor without these
        // instructions never executes them. The SSE2 instantiation contains no check at all.
        if constexpr (std::is_same_v<Math, FastMath::Avx2>)
            if (!FastMath::Avx2::isSupported())
                GTEST_SKIP() << "this processor has no AVX2 and FMA";
    }
};

// Gives the instantiations readable names in place of the indices GoogleTest would use.
struct BuildNames
{
    template<class Math>
    static std::string GetName(int)
    {
        return std::is_same_v<Math, FastMath::Avx2> ? "Avx2" : "Sse2";
    }
};

using Builds = ::testing::Types<FastMath::Sse2, FastMath::Avx2>;
TYPED_TEST_SUITE(FastMathBuild, Builds, BuildNames);

// The intervals stay where the exact results are ordinary floats: exp(88) is about 1.7e38 and
// exp10(38) is 1e38, both below the largest float of about 3.4e38.
TYPED_TEST(FastMathBuild, RelativeErrorOverTheChainsDomains)
{
    using Math = TypeParam;
    const FlushDenormals flush;
    using F = FastMath::Float4;
    const Domain domains[] = {
        // Coefficients exp(-1 / (fs tau)) and corner exponents are small and negative; the range covers
        // every float result.
        {"exp near 0", [](F x) { return Math::exp(x); }, [](long double x) { return expl(x); }, -0.1f, 0.0f},
        {"exp", [](F x) { return Math::exp(x); }, [](long double x) { return expl(x); }, -87.0f, 88.0f},
        // Gains from dB / 20: reductions up to hundreds of dB.
        {"exp10", [](F x) { return Math::exp10(x); }, [](long double x) { return exp10l(x); }, -37.0f, 38.0f},
        {"exp10 of gains", [](F x) { return Math::exp10(x); }, [](long double x) { return exp10l(x); }, -3.0f,
         0.0f},
        {"log10 of levels", [](F x) { return Math::log10(x); }, [](long double x) { return log10l(x); },
         1.0e-10f, 1.0f, kMaxLog10RelativeError},
        {"log10 near 1", [](F x) { return Math::log10(x); }, [](long double x) { return log10l(x); }, 0.5f,
         2.0f, kMaxLog10RelativeError},
        {"log10 of large values", [](F x) { return Math::log10(x); }, [](long double x) { return log10l(x); },
         1.0f, 3.0e38f, kMaxLog10RelativeError},
        {"tanh", [](F x) { return Math::tanh(x); }, [](long double x) { return tanhl(x); }, -12.0f, 12.0f},
        {"tanh near 0", [](F x) { return Math::tanh(x); }, [](long double x) { return tanhl(x); }, -1.0e-3f,
         1.0e-3f},
        {"pow x^0.62", [](F x) { return Math::pow(x, _mm_set1_ps(0.62f)); },
         [](long double x) { return powl(x, (long double)0.62f); }, 1.0e-6f, 1.0f},
        {"pow x^1.28", [](F x) { return Math::pow(x, _mm_set1_ps(1.28f)); },
         [](long double x) { return powl(x, (long double)1.28f); }, 0.0f, 1.0f},
        {"sqrt", [](F x) { return Math::sqrt(x); }, [](long double x) { return sqrtl(x); }, 0.0f, 1.0f},
    };

    // 200001 points give 200000 equal steps, so symmetric intervals such as [-12, 12] include
    // their centre.
    for (const auto& domain : domains)
        EXPECT_LE(largestRelativeError(domain, 200001), domain.bound) << domain.name;
}

// Evenly spaced points over a range up to 3e38 hardly touch small values, so here every exponent
// gets the same 512 mantissas. Denormals are not flushed, which the last check depends on.
TYPED_TEST(FastMathBuild, Log10OfEveryBinadeIsAccurate)
{
    using Math = TypeParam;
    // log10 splits off the exponent: walk each binade of the positive normal floats.
    double largest = 0.0;
    for (int exponent = -126; exponent <= 127; ++exponent)
        for (int step = 0; step < 512; ++step)
        {
            // The offset of 1e-4 keeps x off exact powers of two. At exponent 0 and step 0 it
            // gives 1.0001, so the exact logarithm is small but not 0.
            const float x = std::ldexp(1.0f + (float)step / 512.0f + 1.0e-4f, exponent);
            if (!std::isfinite(x))
                continue;
            const long double exact = log10l((long double)x);
            const float y = lane0(Math::log10(_mm_set1_ps(x)));
            if (exact != 0.0L)
                largest = std::max(largest, (double)std::fabs(((long double)y - exact) / exact));
        }
    EXPECT_LE(largest, kMaxLog10RelativeError);
    // Relative error is undefined where the logarithm is 0, so 1 is checked on its own and must be
    // exact.
    EXPECT_EQ(lane0(Math::log10(_mm_set1_ps(1.0f))), 0.0f);

    // Denormals, where the processor reads them as such.
    const float tiny = 1.0e-40f;
    // The result is near -40, where neighbouring floats lie about 3.8e-6 apart, so the tolerance
    // is roughly one step. With denormals flushed the input would read as 0 and the result be
    // minus infinity.
    EXPECT_NEAR(lane0(Math::log10(_mm_set1_ps(tiny))), (float)log10l((long double)tiny), 4.0e-6f);
}

TYPED_TEST(FastMathBuild, SpecialValuesFollowTheCLibrary)
{
    using Math = TypeParam;
    const FlushDenormals flush;
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // These wrappers fill all four lanes with one value and read back the first, so the checks
    // below read like scalar calls.
    const auto exp = [](float x) { return lane0(Math::exp(_mm_set1_ps(x))); };
    const auto exp10 = [](float x) { return lane0(Math::exp10(_mm_set1_ps(x))); };
    const auto log10 = [](float x) { return lane0(Math::log10(_mm_set1_ps(x))); };
    const auto tanh = [](float x) { return lane0(Math::tanh(_mm_set1_ps(x))); };
    const auto pow = [](float x, float y) { return lane0(Math::pow(_mm_set1_ps(x), _mm_set1_ps(y))); };

    EXPECT_EQ(exp(0.0f), 1.0f);
    EXPECT_EQ(exp(-0.0f), 1.0f);
    EXPECT_EQ(exp(inf), inf);
    EXPECT_EQ(exp(-inf), 0.0f);
    // e^89 is about 4.5e38, beyond the largest float, so it must overflow to infinity instead of
    // wrapping in the exponent bits.
    EXPECT_EQ(exp(89.0f), inf);
    // e^-104 is about 6.8e-46, less than half the smallest denormal, so it is 0 in either denormal
    // mode.
    EXPECT_EQ(exp(-104.0f), 0.0f);
    EXPECT_TRUE(std::isnan(exp(nan)));

    EXPECT_EQ(exp10(-0.0f), 1.0f);
    EXPECT_EQ(exp10(1.0f), 10.0f);
    // Must be the float nearest to 0.1; a result one step away fails.
    EXPECT_EQ(exp10(-1.0f), 0.1f);
    EXPECT_EQ(exp10(39.0f), inf);
    EXPECT_EQ(exp10(-inf), 0.0f);
    EXPECT_TRUE(std::isnan(exp10(nan)));

    EXPECT_EQ(log10(0.0f), -inf);
    // Negative zero counts as zero, not as a negative number, which would give NaN.
    EXPECT_EQ(log10(-0.0f), -inf);
    EXPECT_EQ(log10(inf), inf);
    EXPECT_EQ(log10(100.0f), 2.0f);
    EXPECT_TRUE(std::isnan(log10(-1.0f)));
    EXPECT_TRUE(std::isnan(log10(-inf)));
    EXPECT_TRUE(std::isnan(log10(nan)));

    EXPECT_EQ(tanh(inf), 1.0f);
    EXPECT_EQ(tanh(-inf), -1.0f);
    // 1 - tanh(30) is about 1.8e-26, far below float resolution, so the result must be exactly 1.
    EXPECT_EQ(tanh(30.0f), 1.0f);
    EXPECT_EQ(tanh(-30.0f), -1.0f);
    EXPECT_EQ(tanh(0.0f), 0.0f);
    // The sign is tested separately because -0 compares equal to 0.
    EXPECT_TRUE(std::signbit(tanh(-0.0f)));
    EXPECT_TRUE(std::isnan(tanh(nan)));

    EXPECT_EQ(pow(0.0f, 0.62f), 0.0f);
    EXPECT_EQ(pow(1.0f, 0.62f), 1.0f);
    // Computed only as the exponential of y * log(x), this would be 0 times minus infinity and so
    // NaN. An exponent of 0 has to win, even over a NaN base in the next check.
    EXPECT_EQ(pow(0.0f, 0.0f), 1.0f);
    EXPECT_EQ(pow(nan, 0.0f), 1.0f);
    EXPECT_EQ(pow(0.25f, 0.5f), 0.5f);
    EXPECT_TRUE(std::isnan(pow(nan, 0.62f)));
}

// Every lane gets a different case, so a special value that affected its neighbours, or a branch
// taken for the whole vector, would show.
TYPED_TEST(FastMathBuild, LanesAreIndependent)
{
    using Math = TypeParam;
    // _mm_store_ps requires 16-byte alignment.
    alignas(16) float out[4];
    _mm_store_ps(out, Math::exp10(_mm_setr_ps(-1.0f, 2.0f, 0.0f, 3.0f)));
    EXPECT_EQ(out[0], 0.1f);
    EXPECT_EQ(out[1], 100.0f);
    EXPECT_EQ(out[2], 1.0f);
    EXPECT_EQ(out[3], 1000.0f);

    // NaN and zero sit beside ordinary values, which must still come out exact.
    _mm_store_ps(out,
                 Math::log10(_mm_setr_ps(std::numeric_limits<float>::quiet_NaN(), 1000.0f, 0.0f, 0.01f)));
    EXPECT_TRUE(std::isnan(out[0]));
    EXPECT_EQ(out[1], 3.0f);
    EXPECT_EQ(out[2], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(out[3], -2.0f);

    _mm_store_ps(out,
                 Math::pow(_mm_setr_ps(0.25f, 0.0f, 1.0f, 0.25f), _mm_setr_ps(0.5f, 0.62f, 1.28f, 0.0f)));
    // The lanes cover a square root, a zero base, a base of 1 and, last, an exponent of 0, which
    // gives 1.
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 1.0f);
    EXPECT_EQ(out[3], 1.0f);
}
// Single has one implementation and is not tied to a build, so this is a plain test without a
// processor check.
TEST(FastMathSingle, RelativeErrorOverTheChainsDomains)
{
    const FlushDenormals flush;
    using F = FastMath::Float4;
    using FastMath::Single;
    // Only log10 and exp10 appear, over the same intervals as in the builds' table but with the
    // float-precision bound.
    const Domain domains[] = {
        {"log10 of levels", [](F x) { return Single::log10(x); }, [](long double x) { return log10l(x); },
         1.0e-10f, 1.0f, kMaxSingleRelativeError},
        {"log10 near 1", [](F x) { return Single::log10(x); }, [](long double x) { return log10l(x); }, 0.5f,
         2.0f, kMaxSingleRelativeError},
        {"log10 of large values", [](F x) { return Single::log10(x); },
         [](long double x) { return log10l(x); }, 1.0f, 3.0e38f, kMaxSingleRelativeError},
        {"exp10", [](F x) { return Single::exp10(x); }, [](long double x) { return exp10l(x); }, -37.0f,
         38.0f, kMaxSingleRelativeError},
        {"exp10 of gains", [](F x) { return Single::exp10(x); }, [](long double x) { return exp10l(x); },
         -3.0f, 0.0f, kMaxSingleRelativeError},
    };

    for (const auto& domain : domains)
        EXPECT_LE(largestRelativeError(domain, 200001), domain.bound) << domain.name;
}

TEST(FastMathSingle, SpecialValues)
{
    const FlushDenormals flush;
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto log10 = [](float x) { return lane0(FastMath::Single::log10(_mm_set1_ps(x))); };
    const auto exp10 = [](float x) { return lane0(FastMath::Single::exp10(_mm_set1_ps(x))); };

    EXPECT_EQ(log10(1.0f), 0.0f);
    // Zero of either sign gives minus infinity, while every negative value below gives NaN.
    EXPECT_EQ(log10(0.0f), -inf);
    EXPECT_EQ(log10(-0.0f), -inf);
    EXPECT_EQ(log10(inf), inf);
    EXPECT_TRUE(std::isnan(log10(-1.0f)));
    EXPECT_TRUE(std::isnan(log10(-inf)));
    EXPECT_TRUE(std::isnan(log10(nan)));

    // No reduction is a gain of exactly 1.
    EXPECT_EQ(exp10(0.0f), 1.0f);
    EXPECT_EQ(exp10(-0.0f), 1.0f);
    EXPECT_EQ(exp10(39.0f), inf);
    EXPECT_EQ(exp10(inf), inf);
    // 1e-50 lies below even the smallest denormal, so the result is 0 and not a wrapped exponent.
    EXPECT_EQ(exp10(-50.0f), 0.0f);
    EXPECT_EQ(exp10(-inf), 0.0f);
    EXPECT_TRUE(std::isnan(exp10(nan)));
}

// The array forms give Single's bits in every lane, eight lanes at a time in the AVX2 build and for an
// odd count of four-lane values.
TYPED_TEST(FastMathBuild, FloatPrecisionArraysMatchSingle)
{
    using Math = TypeParam;
    const FlushDenormals flush;
    // Nine vectors are 36 floats. Taken eight lanes at a time they make four pairs and leave one
    // vector over, so the remainder path runs as well.
    constexpr int count = 9;
    alignas(32) FastMath::Float4 levels[count], exponents[count], logarithms[count], powers[count];
    for (int i = 0; i < count; ++i)
    {
        const float k = (float)i;
        // The lanes cover separate ranges: 1e-10 to 9e-10, 0.3 to 0.86, 1 to 9, and 5e30 to
        // 4.5e31. For i = 0 the third lane is exactly 1, whose logarithm is 0.
        levels[i] = _mm_setr_ps(1.0e-10f * (1.0f + k), 0.3f + 0.07f * k, 1.0f + k, 5.0e30f * (1.0f + k));
        // The third lane stays at 0, where the power must be 1, and the fourth runs from 3 down to
        // -5, crossing zero.
        exponents[i] = _mm_setr_ps(-0.01f * k, -2.5f + 0.3f * k, 0.0f, 3.0f - k);
    }
    Math::log10InFloat(levels, logarithms, count);
    Math::exp10InFloat(exponents, powers, count);

    for (int i = 0; i < count; ++i)
    {
        alignas(16) float got[4], expected[4];
        // Compared lane by lane against Single on the same input, so a swapped pair of vectors or
        // lanes is reported with its position.
        _mm_store_ps(got, logarithms[i]);
        _mm_store_ps(expected, FastMath::Single::log10(levels[i]));
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(got[lane], expected[lane]) << "log10, value " << i << " lane " << lane;
        _mm_store_ps(got, powers[i]);
        _mm_store_ps(expected, FastMath::Single::exp10(exponents[i]));
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(got[lane], expected[lane]) << "exp10, value " << i << " lane " << lane;
    }
}
} // namespace
