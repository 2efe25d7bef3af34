/*
 * Builds a stereo signal of four quarter-second sections that repeat each second: decaying hits, a
 * quiet tone, a loud tone and noise, with abrupt level changes between them.
 */
#include "TestSignal.h"

#include <cmath>

juce::AudioBuffer<float> makeTestSignal(int numSamples, double sampleRate)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    juce::AudioBuffer<float> audio(2, numSamples);
    // A fixed seed makes the noise the same on every run.
    juce::Random random(20261220);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;
        const auto phase = std::fmod(t, 1.0);
        // Drawn once a sample for both channels, even where the section leaves it unused.
        const auto noise = random.nextFloat() * 2.0f - 1.0f;

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto pitch = channel == 0 ? 1.0 : 1.5;
            double value = 0.0;
            if (phase < 0.25)
            {
                // Time since the latest hit, with hits 0.125 s apart and so two in each such
                // section: at t = 1.15 it is 0.025.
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
