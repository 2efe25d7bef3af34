#pragma once

#include <cmath>
#include <cstdint>

// Deterministic programme material for benchmarks and comparisons: a 120 BPM pattern of kick, snare and
// hi-hat, a bass line and a little background noise, the same for a given seed at any sample rate.
// Peaks reach about -1 dBFS on the kicks; channel 1 differs from channel 0 (snare left, hats right,
// independent noise), and a mono buffer gets their average. Written over the buffer type
// (juce::AudioBuffer<float> or the DSP tests' own), so that it needs no JUCE.
namespace ProgrammeMaterial
{
// xorshift32: the same sequence on every platform and library version.
class NoiseSource
{
public:
    explicit NoiseSource(std::uint32_t seed) : state(seed != 0 ? seed : 0x9e3779b9u) {}

    // Uniform in -1..1.
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (double)state / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state;
};

template<typename Buffer>
Buffer makeDrumsBassNoise(int numChannels, int numSamples, double sampleRate, std::uint32_t seed = 1)
{
    constexpr double twoPi = 6.283185307179586;
    constexpr double beatSeconds = 0.5;
    constexpr double bassNotesHz[] = {41.2, 41.2, 55.0, 49.0, 41.2, 61.7, 55.0, 36.7};

    Buffer audio(numChannels, numSamples);
    NoiseSource noise(seed);
    double kickPhase = 0.0, bassPhase = 0.0, hatPrevious[2] = {0.0, 0.0};

    for (int n = 0; n < numSamples; ++n)
    {
        const double t = n / sampleRate;
        const double beatTime = std::fmod(t, beatSeconds);
        const auto beat = (long)(t / beatSeconds);
        const double eighthTime = std::fmod(t, beatSeconds / 2.0);

        // Kick on every beat: a pitch sweep from 150 Hz down to 50 Hz.
        const double kickHz = 50.0 + 100.0 * std::exp(-beatTime / 0.03);
        kickPhase = std::fmod(kickPhase + twoPi * kickHz / sampleRate, twoPi);
        const double kick = 0.75 * std::exp(-beatTime / 0.12) * std::sin(kickPhase);

        // Snare on beats 2 and 4: a noise burst over a 190 Hz body.
        const double snareEnvelope = (beat % 2 == 1) ? std::exp(-beatTime / 0.08) : 0.0;
        const double snareNoise = noise.next();
        const double snare = snareEnvelope * (0.35 * snareNoise + 0.2 * std::sin(twoPi * 190.0 * beatTime));

        // Bass line, one note per beat: three harmonics of a soft saw.
        const double bassHz = bassNotesHz[beat % 8];
        bassPhase = std::fmod(bassPhase + twoPi * bassHz / sampleRate, twoPi);
        const double bass =
            0.22 *
            (std::sin(bassPhase) + 0.5 * std::sin(2.0 * bassPhase) + 0.33 * std::sin(3.0 * bassPhase)) *
            (0.6 + 0.4 * std::exp(-beatTime / 0.2));

        double channel[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            // Hi-hat on every eighth: differentiated noise, a crude high-pass.
            const double white = noise.next();
            const double hat = 0.3 * std::exp(-eighthTime / 0.02) * (white - hatPrevious[ch]);
            hatPrevious[ch] = white;
            const double floorNoise = 0.01 * noise.next();
            channel[ch] =
                kick + bass + (ch == 0 ? 1.0 : 0.6) * snare + (ch == 0 ? 0.6 : 1.0) * hat + floorNoise;
        }

        if (numChannels == 1)
            audio.setSample(0, n, (float)(0.5 * (channel[0] + channel[1])));
        else
            for (int ch = 0; ch < numChannels; ++ch)
                audio.setSample(ch, n, (float)channel[ch % 2]);
    }
    return audio;
}
} // namespace ProgrammeMaterial
