/*
 * Measures how far a recording's level strays from a reference render, once the delay between them
 * is known. compareLevels settles a common length that leaves room for the largest lag, findLag
 * picks the delay, and from there both signals are read through aligned pointers. Window levels
 * from rmsDb give the deviations, while the sample difference is collected separately.
 */
#include "LevelComparison.h"

#include <cmath>
#include <limits>

namespace
{
// The lag that makes the recording best match the reference: least squared difference over the first
// second of the reference (the test signal has level changes and transients in every second).
int findLag(const juce::AudioBuffer<float>& recording, const juce::AudioBuffer<float>& reference,
            int maximumLag, int span)
{
    auto bestLag = 0;
    auto bestError = std::numeric_limits<double>::max();
    for (int lag = 0; lag <= maximumLag; ++lag)
    {
        double error = 0.0;
        // Stops adding channels once this lag is no better than the best, as the sum can only
        // grow. The caller must keep lag + span within the recording.
        for (int channel = 0; channel < reference.getNumChannels() && error < bestError; ++channel)
        {
            const auto* a = recording.getReadPointer(channel, lag);
            const auto* b = reference.getReadPointer(channel);
            for (int i = 0; i < span; ++i)
            {
                const auto difference = (double)a[i] - (double)b[i];
                error += difference * difference;
            }
        }
        if (error < bestError)
        {
            bestError = error;
            bestLag = lag;
        }
    }
    return bestLag;
}

float rmsDb(const float* samples, int length)
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += (double)samples[i] * samples[i];
    // Ten times the log of the mean square equals 20 times the log of the RMS. The 1e-20 floor
    // turns digital silence into -200 dB instead of minus infinity.
    return (float)(10.0 * std::log10(juce::jmax(sum / length, 1.0e-20)));
}
} // namespace

LevelComparison compareLevels(const juce::AudioBuffer<float>& recording,
                              const juce::AudioBuffer<float>& reference,
                              const LevelComparisonSettings& settings)
{
    LevelComparison result;
    // Reserving maximumLag samples keeps every shifted read inside the recording: 148096 recorded
    // samples against a 144000-sample reference give 144000.
    const auto length =
        juce::jmin(reference.getNumSamples(), recording.getNumSamples() - settings.maximumLag);
    if (recording.getNumChannels() != reference.getNumChannels() || length < settings.windowLength)
        return result;

    result.lag = findLag(recording, reference, settings.maximumLag, juce::jmin(length, 48000));

    double deviationSum = 0.0;
    for (int channel = 0; channel < reference.getNumChannels(); ++channel)
    {
        const auto* recorded = recording.getReadPointer(channel, result.lag);
        const auto* expected = reference.getReadPointer(channel);

        // Windows don't overlap, and a remainder shorter than one is left out: 144000 samples make
        // 60 windows in each channel.
        for (int start = 0; start + settings.windowLength <= length; start += settings.windowLength)
        {
            const auto expectedDb = rmsDb(expected + start, settings.windowLength);
            if (expectedDb < settings.floorDb)
                continue;
            const auto deviation = std::abs(rmsDb(recorded + start, settings.windowLength) - expectedDb);
            result.largestDeviationDb = juce::jmax(result.largestDeviationDb, deviation);
            deviationSum += deviation;
            ++result.windowsCompared;
        }

        // Runs over the whole length, including the windows the floor skips.
        for (int i = 0; i < length; ++i)
            result.largestSampleDifference =
                juce::jmax(result.largestSampleDifference, std::abs(recorded[i] - expected[i]));
    }

    // The count is still 0 when every reference window lies under the floor.
    if (result.windowsCompared > 0)
        result.meanDeviationDb = (float)(deviationSum / result.windowsCompared);
    return result;
}
