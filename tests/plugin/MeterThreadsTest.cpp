// The level meter reads the processor's published levels on the message thread while the audio thread
// processes: every value it sees is a finite level that some block published (or its decay).
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST(MeterThreads, LevelsReadWhileProcessingAreAlwaysPublishedValues)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ZororevaVevuAudioProcessor processor;
    processor.prepareToPlay(48000.0, 256);

    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            for (int block = 0; block < 4000; ++block)
            {
                // Alternating loud and silent stretches make the published levels move all the time.
                const float level = (block / 50) % 2 == 0 ? 0.9f : 0.0f;
                for (int ch = 0; ch < 2; ++ch)
                    for (int n = 0; n < 256; ++n)
                        buffer.setSample(ch, n, level * std::sin(0.05f * float(n + ch)));
                processor.processBlock(buffer, midi);
                blocks.fetch_add(1);
            }
            running = false;
        });

    int reads = 0;
    float highestIn = 0.0f;
    while (running.load())
    {
        const float in = processor.getInputLevel();
        const float out = processor.getOutputLevel();
        ASSERT_TRUE(std::isfinite(in) && in >= 0.0f && in <= 1.0f) << in;
        ASSERT_TRUE(std::isfinite(out) && out >= 0.0f && out <= 1.0f) << out;
        highestIn = std::max(highestIn, in);
        ++reads;
    }
    audio.join();

    EXPECT_EQ(blocks.load(), 4000);
    EXPECT_GT(reads, 0);
    EXPECT_GT(highestIn, 0.5f);
}
