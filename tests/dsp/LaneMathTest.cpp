// Error bounds of the fast form's vectorised functions (LaneMath.inl) over the domains the chain uses,
// against long double, and the C library's special values, for each build the processor can run.
#include "FastChainBuilds.h"
#include "dsp/CompressorChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <math.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The functions of one build over arrays of floats (LaneMathExports.inl).
struct LaneMathBuild
{
    int lanes;
    void (*exp)(const float*, float*, int);
    void (*expNearZero)(const float*, float*, int);
    void (*expNearZeroInFloat)(const float*, float*, int);
    void (*exp10)(const float*, float*, int);
    void (*tanh)(const float*, float*, int);
    void (*log10InFloat)(const float*, float*, int);
    void (*exp10InFloat)(const float*, float*, int);
    void (*sqrt)(const float*, float*, int);
    void (*pow)(const float*, const float*, float*, int);
};
} // namespace

#define ZORO_BUILD_NAMESPACE zoro::lanemathtest
#define ZORO_BUILD_FILE "LaneMathExports.inl"
#include "dsp/ForEachInstructionSet.inl"
#undef ZORO_BUILD_NAMESPACE
#undef ZORO_BUILD_FILE

namespace
{
using zoro::CompressorChain;
using FastPath = CompressorChain::FastPath;

// A correctly rounded float is within 2^-24 relative of the exact value; allow a sliver more for the
// rare result next to a rounding boundary. The float-precision log10 and exp10 stay within about 2 ulp.
constexpr double kMaxRelativeError = 6.0e-8;
constexpr double kMaxFloatPrecisionError = 1.5e-7;
constexpr double kUlpOfOne = 1.1920928955078125e-7; // a float's spacing just above 1

constexpr float kInfinity = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The chain runs with denormals flushed to zero; so do these tests.
class FlushDenormals
{
public:
    FlushDenormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040); }
    ~FlushDenormals() { _mm_setcsr(saved); }

private:
    unsigned int saved;
};

const LaneMathBuild& buildFor(FastPath path)
{
    switch (path)
    {
        case FastPath::avx512:
            return zoro::lanemathtest::avx512::build;
        case FastPath::avx2:
            return zoro::lanemathtest::avx2::build;
        case FastPath::sse2:
            break;
    }
    return zoro::lanemathtest::sse2::build;
}

using Unary = void (*)(const float*, float*, int);

// A function over values, padded to whole vectors.
std::vector<float> applied(Unary function, std::vector<float> x)
{
    const std::size_t count = x.size();
    x.resize((x.size() + 15) / 16 * 16, 0.0f);
    std::vector<float> y(x.size());
    function(x.data(), y.data(), (int)x.size());
    y.resize(count);
    return y;
}

float appliedTo(Unary function, float x)
{
    return applied(function, {x})[0];
}

struct Domain
{
    const char* name;
    Unary LaneMathBuild::*function;
    long double (*exact)(long double);
    float lo, hi;
    double bound = kMaxRelativeError;
};

// The largest relative error over evenly spaced points of [lo, hi], results in the normal float range
// only (smaller ones flush to zero, as the C library's do in this mode).
double largestRelativeError(const LaneMathBuild& build, const Domain& domain, int points)
{
    std::vector<float> x((std::size_t)points);
    for (int i = 0; i < points; ++i)
        x[(std::size_t)i] = domain.lo + (domain.hi - domain.lo) * (float)((double)i / (points - 1));
    const auto y = applied(build.*domain.function, x);
    double largest = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const long double exact = domain.exact((long double)x[i]);
        if (std::fabs(exact) < (long double)std::numeric_limits<float>::min())
            continue;
        largest = std::max(largest, (double)std::fabs(((long double)y[i] - exact) / exact));
    }
    return largest;
}

class LaneMath : public ::testing::TestWithParam<FastPath>
{
protected:
    void SetUp() override
    {
        if (!CompressorChain::isAvailable(GetParam()))
            GTEST_SKIP() << "this processor cannot run this build";
    }

    const LaneMathBuild& build() const { return buildFor(GetParam()); }

    const FlushDenormals flush;
};

TEST_P(LaneMath, RelativeErrorOverTheChainsDomains)
{
    const Domain domains[] = {
        // Coefficients exp(-1 / (fs tau)) and corner exponents are small and negative; the range covers
        // every float result.
        {"exp near 0", &LaneMathBuild::exp, [](long double x) { return expl(x); }, -0.1f, 0.0f},
        {"exp", &LaneMathBuild::exp, [](long double x) { return expl(x); }, -87.0f, 88.0f},
        {"exp near 0, its whole range", &LaneMathBuild::expNearZero, [](long double x) { return expl(x); },
         -0.0625f, 0.0625f},
        {"exp near 0 in float", &LaneMathBuild::expNearZeroInFloat, [](long double x) { return expl(x); },
         -0.0625f, 0.0625f, 0.6 * kUlpOfOne},
        // Gains from dB / 20: reductions up to hundreds of dB.
        {"exp10", &LaneMathBuild::exp10, [](long double x) { return exp10l(x); }, -37.0f, 38.0f},
        {"exp10 of gains", &LaneMathBuild::exp10, [](long double x) { return exp10l(x); }, -3.0f, 0.0f},
        {"tanh", &LaneMathBuild::tanh, [](long double x) { return tanhl(x); }, -12.0f, 12.0f},
        {"tanh near 0", &LaneMathBuild::tanh, [](long double x) { return tanhl(x); }, -1.0e-3f, 1.0e-3f},
        {"sqrt", &LaneMathBuild::sqrt, [](long double x) { return sqrtl(x); }, 0.0f, 1.0f},
        {"log10 in float, levels", &LaneMathBuild::log10InFloat, [](long double x) { return log10l(x); },
         1.0e-10f, 1.0f, kMaxFloatPrecisionError},
        {"log10 in float, near 1", &LaneMathBuild::log10InFloat, [](long double x) { return log10l(x); },
         0.5f, 2.0f, kMaxFloatPrecisionError},
        {"log10 in float, large values", &LaneMathBuild::log10InFloat,
         [](long double x) { return log10l(x); }, 1.0f, 3.0e38f, kMaxFloatPrecisionError},
        {"exp10 in float", &LaneMathBuild::exp10InFloat, [](long double x) { return exp10l(x); }, -37.0f,
         38.0f, kMaxFloatPrecisionError},
        {"exp10 in float, gains", &LaneMathBuild::exp10InFloat, [](long double x) { return exp10l(x); },
         -3.0f, 0.0f, kMaxFloatPrecisionError},
    };

    for (const auto& domain : domains)
        EXPECT_LE(largestRelativeError(build(), domain, 200001), domain.bound) << domain.name;
}

TEST_P(LaneMath, PowOverTheCrushCurvesDomain)
{
    for (const float exponent : {0.62f, 0.95f, 1.28f})
    {
        std::vector<float> x(100000), y(100000), exponents(100000, exponent);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = (float)i / (float)(x.size() - 1);
        build().pow(x.data(), exponents.data(), y.data(), (int)x.size());
        double largest = 0.0;
        for (std::size_t i = 1; i < x.size(); ++i)
        {
            const long double exact = powl((long double)x[i], (long double)exponent);
            largest = std::max(largest, (double)std::fabs(((long double)y[i] - exact) / exact));
        }
        EXPECT_LE(largest, kMaxRelativeError) << "x^" << exponent;
        EXPECT_EQ(y[0], 0.0f) << "0^" << exponent;
    }
}

TEST_P(LaneMath, Log10InFloatOfEveryBinadeIsAccurate)
{
    // log10 splits off the exponent: walk each binade of the positive normal floats.
    std::vector<float> x;
    for (int exponent = -126; exponent <= 127; ++exponent)
        for (int step = 0; step < 512; ++step)
        {
            const float value = std::ldexp(1.0f + (float)step / 512.0f + 1.0e-4f, exponent);
            if (std::isfinite(value))
                x.push_back(value);
        }
    const auto y = applied(build().log10InFloat, x);
    double largest = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const long double exact = log10l((long double)x[i]);
        if (exact != 0.0L)
            largest = std::max(largest, (double)std::fabs(((long double)y[i] - exact) / exact));
    }
    EXPECT_LE(largest, kMaxFloatPrecisionError);
    EXPECT_EQ(appliedTo(build().log10InFloat, 1.0f), 0.0f);
}

TEST_P(LaneMath, SpecialValuesFollowTheCLibrary)
{
    const auto& b = build();
    EXPECT_EQ(appliedTo(b.exp, 0.0f), 1.0f);
    EXPECT_EQ(appliedTo(b.exp, -0.0f), 1.0f);
    EXPECT_EQ(appliedTo(b.exp, kInfinity), kInfinity);
    EXPECT_EQ(appliedTo(b.exp, -kInfinity), 0.0f);
    EXPECT_EQ(appliedTo(b.exp, 89.0f), kInfinity);
    EXPECT_EQ(appliedTo(b.exp, -104.0f), 0.0f);
    EXPECT_TRUE(std::isnan(appliedTo(b.exp, kNaN)));

    EXPECT_EQ(appliedTo(b.exp10, -0.0f), 1.0f);
    EXPECT_EQ(appliedTo(b.exp10, 1.0f), 10.0f);
    EXPECT_EQ(appliedTo(b.exp10, -1.0f), 0.1f);
    EXPECT_EQ(appliedTo(b.exp10, 39.0f), kInfinity);
    EXPECT_EQ(appliedTo(b.exp10, -kInfinity), 0.0f);
    EXPECT_TRUE(std::isnan(appliedTo(b.exp10, kNaN)));

    EXPECT_EQ(appliedTo(b.tanh, kInfinity), 1.0f);
    EXPECT_EQ(appliedTo(b.tanh, -kInfinity), -1.0f);
    EXPECT_EQ(appliedTo(b.tanh, 30.0f), 1.0f);
    EXPECT_EQ(appliedTo(b.tanh, -30.0f), -1.0f);
    EXPECT_EQ(appliedTo(b.tanh, 0.0f), 0.0f);
    EXPECT_TRUE(std::signbit(appliedTo(b.tanh, -0.0f)));
    EXPECT_TRUE(std::isnan(appliedTo(b.tanh, kNaN)));

    EXPECT_EQ(appliedTo(b.log10InFloat, 0.0f), -kInfinity);
    EXPECT_EQ(appliedTo(b.log10InFloat, -0.0f), -kInfinity);
    EXPECT_EQ(appliedTo(b.log10InFloat, kInfinity), kInfinity);
    EXPECT_TRUE(std::isnan(appliedTo(b.log10InFloat, -1.0f)));
    EXPECT_TRUE(std::isnan(appliedTo(b.log10InFloat, -kInfinity)));
    EXPECT_TRUE(std::isnan(appliedTo(b.log10InFloat, kNaN)));

    // No reduction is a gain of exactly 1.
    EXPECT_EQ(appliedTo(b.exp10InFloat, 0.0f), 1.0f);
    EXPECT_EQ(appliedTo(b.exp10InFloat, -0.0f), 1.0f);
    EXPECT_EQ(appliedTo(b.exp10InFloat, 39.0f), kInfinity);
    EXPECT_EQ(appliedTo(b.exp10InFloat, kInfinity), kInfinity);
    EXPECT_EQ(appliedTo(b.exp10InFloat, -50.0f), 0.0f);
    EXPECT_EQ(appliedTo(b.exp10InFloat, -kInfinity), 0.0f);
    EXPECT_TRUE(std::isnan(appliedTo(b.exp10InFloat, kNaN)));

    const auto pow = [&b](float x, float y)
    {
        float xs[16] = {x}, ys[16] = {y}, out[16];
        b.pow(xs, ys, out, b.lanes);
        return out[0];
    };
    EXPECT_EQ(pow(0.0f, 0.62f), 0.0f);
    EXPECT_EQ(pow(1.0f, 0.62f), 1.0f);
    EXPECT_EQ(pow(0.0f, 0.0f), 1.0f);
    EXPECT_EQ(pow(kNaN, 0.0f), 1.0f);
    EXPECT_EQ(pow(0.25f, 0.5f), 0.5f);
    EXPECT_TRUE(std::isnan(pow(kNaN, 0.62f)));
}

// Every lane is a function of its own input alone, whatever sits beside it.
TEST_P(LaneMath, LanesAreIndependent)
{
    std::vector<float> x(64);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = i % 4 == 0 ? kNaN : i % 4 == 1 ? 0.0f : i % 4 == 2 ? -(float)i : (float)i;
    const auto together = applied(build().exp10, x);
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const float alone = appliedTo(build().exp10, x[i]);
        EXPECT_TRUE(std::memcmp(&alone, &together[i], sizeof(float)) == 0) << "value " << i;
    }
}

// The float-precision functions take plain products and sums in a fixed order: every build gives the
// SSE2 build's bits.
TEST_P(LaneMath, FloatPrecisionFunctionsGiveTheSameBitsInEveryBuild)
{
    std::vector<float> levels, exponents;
    for (int i = 0; i < 4096; ++i)
    {
        levels.push_back(std::ldexp(1.0f + (float)(i % 97) / 97.0f, i % 200 - 100));
        exponents.push_back(-45.0f + 0.02f * (float)i);
    }
    const auto& sse2 = buildFor(FastPath::sse2);
    EXPECT_EQ(applied(build().log10InFloat, levels), applied(sse2.log10InFloat, levels));
    EXPECT_EQ(applied(build().exp10InFloat, exponents), applied(sse2.exp10InFloat, exponents));
    std::vector<float> coefficientExponents;
    for (int i = 0; i < 4096; ++i)
        coefficientExponents.push_back(-0.0625f + 0.125f * (float)i / 4095.0f);
    EXPECT_EQ(applied(build().expNearZeroInFloat, coefficientExponents),
              applied(sse2.expNearZeroInFloat, coefficientExponents));
}

INSTANTIATE_TEST_SUITE_P(Builds, LaneMath, fastchaintest::kBuilds, fastchaintest::buildName);
} // namespace
