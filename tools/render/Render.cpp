#include "Render.h"

#include <chrono>
#include <cstdio>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A one-line bar on stderr, redrawn in place at most every 100 ms and whenever the percentage moves.
class ProgressBar
{
public:
    ProgressBar(bool shown, juce::int64 totalSamples) : enabled(shown), total(totalSamples) {}

    void update(juce::int64 done)
    {
        if (!enabled || total <= 0)
            return;

        // A file may hold more audio than its header gave; the bar stops at 100 %.
        const auto percent = (int)juce::jmin((juce::int64)100, 100 * done / total);
        if (percent == lastPercent || (percent < 100 && secondsSince(lastDraw) < 0.1))
            return;

        constexpr int width = 40;
        const auto filled = percent * width / 100;
        std::fprintf(stderr, "\rRendering [%s%s] %3d%%",
                     juce::String::repeatedString("#", filled).toRawUTF8(),
                     juce::String::repeatedString("-", width - filled).toRawUTF8(), percent);
        std::fflush(stderr);
        lastPercent = percent;
        lastDraw = Clock::now();
    }

    // Ends the bar's line, so whatever is printed next starts on a line of its own.
    void finish()
    {
        if (lastPercent >= 0)
            std::fputc('\n', stderr);
        lastPercent = -1;
    }

private:
    bool enabled;
    juce::int64 total;
    int lastPercent = -1;
    Clock::time_point lastDraw{};
};
} // namespace

RenderResult renderAudio(juce::AudioProcessor& processor, AudioInput& input, const juce::File& inputFile,
                         OutputFile& output, int blockSize, bool showProgress,
                         const std::atomic<bool>& stopRequested)
{
    RenderResult result;
    const auto numChannels = input.getNumChannels();

    juce::AudioBuffer<float> buffer(numChannels, blockSize);
    juce::MidiBuffer midi;
    ProgressBar progress(showProgress, input.getPromisedLength());
    const auto start = Clock::now();

    for (;;)
    {
        if (stopRequested.load())
        {
            result.outcome = RenderResult::Outcome::interrupted;
            break;
        }

        const auto numSamples = input.read(buffer, blockSize);
        if (numSamples < 0)
        {
            result.outcome = RenderResult::Outcome::failed;
            result.error = "INPUT '" + inputFile.getFullPathName() + "' " + input.getError();
            break;
        }
        if (numSamples == 0)
            break;

        // A view of the first numSamples samples, so the last, shorter block needs no allocation.
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), numChannels, numSamples);
        midi.clear();
        const auto processStart = Clock::now();
        processor.processBlock(block, midi);
        result.processorSeconds += secondsSince(processStart);

        if (!output.write(block, numSamples))
        {
            result.outcome = RenderResult::Outcome::failed;
            result.error = output.writeFailure();
            break;
        }

        result.numFrames += numSamples;
        progress.update(result.numFrames);
    }

    progress.finish();
    result.totalSeconds = secondsSince(start);
    return result;
}
