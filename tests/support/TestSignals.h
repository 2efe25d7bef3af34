#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// The deterministic signals of the tests and benchmarks, the same on every platform and at any sample
// rate, and the buffer checks they are compared with. Written over the buffer type (juce::AudioBuffer<float>
// or the DSP tests' SampleBuffer), so that they need no JUCE.
namespace zoro::test
{
inline constexpr double kPi = 3.141592653589793238;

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

// Programme for the chain's and the processor's tests: two detuned tones, a bass line and noise bursts,
// per channel, peaking near level.
inline std::vector<float> makeProgramme(int numSamples, double sampleRate, int channel, float level = 0.5f)
{
    std::vector<float> samples((std::size_t)numSamples);
    std::uint32_t seed = 0x9e3779b9u + (std::uint32_t)channel * 7919u;
    for (int n = 0; n < numSamples; ++n)
    {
        seed = seed * 1664525u + 1013904223u;
        const double noise = ((double)(seed >> 8) / 8388608.0) - 1.0;
        const double t = n / sampleRate;
        const double burst = std::fmod(t, 0.25) < 0.03 ? 1.0 : 0.0;
        const double value = 0.45 * std::sin(2.0 * kPi * (220.0 + 3.0 * channel) * t) +
                             0.35 * std::sin(2.0 * kPi * 55.0 * t) + 0.5 * burst * noise + 0.05 * noise;
        samples[(std::size_t)n] = (float)(level * value);
    }
    return samples;
}

template<typename Buffer>
Buffer makeProgrammeBuffer(int numChannels, int numSamples, double sampleRate, float level = 0.5f)
{
    Buffer buffer(numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto samples = makeProgramme(numSamples, sampleRate, ch, level);
        buffer.copyFrom(ch, 0, samples.data(), numSamples);
    }
    return buffer;
}

// Music-like programme for benchmarks and comparisons: a 120 BPM pattern of kick, snare and hi-hat, a bass
// line and a little background noise, the same for a given seed. Peaks reach about -1 dBFS on the kicks;
// channel 1 differs from channel 0 (snare left, hats right, independent noise), and a mono buffer gets
// their average.
template<typename Buffer>
Buffer makeDrumsBassNoise(int numChannels, int numSamples, double sampleRate, std::uint32_t seed = 1)
{
    constexpr double twoPi = 2.0 * kPi;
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

// What a host throws at a plug-in, in eight quarter-second sections that repeat: kick-like bursts (two
// sections), a swept tone, noise, a full-scale square, tiny values whose products underflow, silence and a
// quiet tone. Channel 1 is channel 0 at 0.8 times the level.
template<typename Buffer>
Buffer makeStressSignal(int numChannels, int numSamples, double sampleRate, std::uint32_t seed)
{
    Buffer audio(numChannels, numSamples);
    NoiseSource noise(seed);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;
        const auto section = (int)std::fmod(t / 0.25, 8.0);
        const auto beat = std::fmod(t, 0.125);
        float value = 0.0f;

        switch (section)
        {
            case 0:
            case 1:
                value = (float)(0.95 * std::exp(-beat * 40.0) *
                                std::sin(2.0 * kPi * (60.0 + 200.0 * std::exp(-beat * 60.0)) * beat));
                break;
            case 2:
                value = (float)(0.5 * std::sin(2.0 * kPi * (100.0 + 2000.0 * t) * t));
                break;
            case 3:
                value = (float)(0.7 * noise.next());
                break;
            case 4:
                value = std::fmod(t * 110.0, 1.0) < 0.5 ? 1.0f : -1.0f;
                break;
            case 5:
                value = (float)(1.0e-20 * noise.next());
                break;
            case 6:
                break;
            default:
                value = (float)(0.01 * std::sin(2.0 * kPi * 440.0 * t));
                break;
        }

        for (int channel = 0; channel < numChannels; ++channel)
            audio.setSample(channel, i, channel == 0 ? value : value * 0.8f);
    }
    return audio;
}

// A stereo signal for level comparisons, repeating every second: drum-like bursts near full scale, a
// quiet tone at -30 dBFS, a loud tone at -4 dBFS and noise at -18 dBFS, with different pitches left and
// right so that swapped channels show.
template<typename Buffer>
Buffer makeLevelSections(int numSamples, double sampleRate)
{
    constexpr double twoPi = 2.0 * kPi;
    Buffer audio(2, numSamples);
    NoiseSource noiseSource(20261220);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;
        const auto phase = std::fmod(t, 1.0);
        const auto noise = noiseSource.next();

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto pitch = channel == 0 ? 1.0 : 1.5;
            double value = 0.0;
            if (phase < 0.25)
            {
                const auto sinceHit = std::fmod(t, 0.125);
                value = 0.9 * std::exp(-sinceHit / 0.03) *
                        (0.8 * std::sin(twoPi * 80.0 * pitch * sinceHit) + 0.2 * noise);
            }
            else if (phase < 0.5)
                value = 0.0316 * std::sin(twoPi * 440.0 * pitch * t);
            else if (phase < 0.75)
                value = 0.631 * std::sin(twoPi * 220.0 * pitch * t);
            else
                value = 0.126 * noise;
            audio.setSample(channel, i, (float)value);
        }
    }
    return audio;
}

template<typename Buffer>
bool bitIdentical(const Buffer& a, const Buffer& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp(a.getReadPointer(ch), b.getReadPointer(ch),
                        sizeof(float) * (std::size_t)a.getNumSamples()) != 0)
            return false;
    return true;
}

template<typename Buffer>
bool allFinite(const Buffer& buffer, int firstSample = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = firstSample; n < buffer.getNumSamples(); ++n)
            if (!std::isfinite(buffer.getSample(ch, n)))
                return false;
    return true;
}
} // namespace zoro::test
