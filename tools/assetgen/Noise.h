#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Deterministic randomness for the artwork: the same seed gives the same pictures on every
// machine, so the generated files can be compared and committed.
class ArtRandom
{
public:
    explicit ArtRandom(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}

    // Uniform in [0, 1).
    float next()
    {
        // xorshift64*: small, fast and identical everywhere.
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<float>((state * 0x2545F4914F6CDD1Dull) >> 40) / 16777216.0f;
    }

    // Uniform in [-1, 1).
    float nextSigned() { return next() * 2.0f - 1.0f; }

private:
    std::uint64_t state;
};

// Smooth value noise on a grid that wraps around, so a texture built from it tiles without seams.
class PeriodicNoise
{
public:
    PeriodicNoise(int cellsAcross, int cellsDown, std::uint64_t seed)
        : across(cellsAcross), down(cellsDown), values(static_cast<size_t>(cellsAcross * cellsDown))
    {
        ArtRandom random(seed);
        for (auto& value : values)
            value = random.nextSigned();
    }

    // u and v in cells; the pattern repeats every cellsAcross by cellsDown cells. Result in [-1, 1].
    float at(float u, float v) const
    {
        const auto x0 = static_cast<int>(std::floor(u));
        const auto y0 = static_cast<int>(std::floor(v));
        const auto fx = smooth(u - static_cast<float>(x0));
        const auto fy = smooth(v - static_cast<float>(y0));
        const auto top = mix(cell(x0, y0), cell(x0 + 1, y0), fx);
        const auto bottom = mix(cell(x0, y0 + 1), cell(x0 + 1, y0 + 1), fx);
        return mix(top, bottom, fy);
    }

private:
    static float smooth(float t) { return t * t * (3.0f - 2.0f * t); }
    static float mix(float a, float b, float t) { return a + (b - a) * t; }

    float cell(int x, int y) const
    {
        const auto wrappedX = ((x % across) + across) % across;
        const auto wrappedY = ((y % down) + down) % down;
        return values[static_cast<size_t>(wrappedY * across + wrappedX)];
    }

    int across, down;
    std::vector<float> values;
};
