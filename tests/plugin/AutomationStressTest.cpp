// The audio thread floods controller moves while the message thread's timer forwards them: the host
// must see each knob's accepted moves in order, newest per tick, lose moves only to a full ring, and
// come back into line with the parameter and the chain on the next move after a flood.
#include "MidiTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <random>
#include <thread>

using namespace zoro;

namespace
{
using namespace miditest;

// Controller 40 + knob drives each knob.
constexpr int kFirstController = 40;
// At most this many pending moves fit in the ring.
constexpr int kRingCapacity = 255;
// Long enough for at least two timer ticks, so everything queued has reached the host.
constexpr int kDrainMs = 45;

struct Move
{
    int knob;
    int value; // 1 to 127, rising per knob within a burst so that order shows in what the host sees
};

// The moves of one burst, cut into blocks of MIDI.
struct Burst
{
    std::vector<juce::MidiBuffer> blocks;
    std::array<int, kNumKnobs> finalValue{}; // 0 when the knob does not move
    int numMoves = 0;
};

Burst makeBurst(std::mt19937& random, int numMoves, int maxMovesPerBlock)
{
    Burst burst;
    std::array<int, kNumKnobs> next{};
    next.fill(1);

    juce::MidiBuffer block;
    int inBlock = 0;
    const int blockSize = std::uniform_int_distribution<int>(1, maxMovesPerBlock)(random);

    for (int i = 0; i < numMoves; ++i)
    {
        int knob = std::uniform_int_distribution<int>(0, kNumKnobs - 1)(random);
        while (next[(size_t)knob] > 127)
            knob = (knob + 1) % kNumKnobs;

        const int value = next[(size_t)knob]++;
        block.addEvent(juce::MidiMessage::controllerEvent(1 + knob, kFirstController + knob, value), inBlock);
        burst.finalValue[(size_t)knob] = value;
        ++burst.numMoves;

        if (++inBlock == blockSize)
        {
            burst.blocks.push_back(block);
            block.clear();
            inBlock = 0;
        }
    }

    if (!block.isEmpty())
        burst.blocks.push_back(block);

    return burst;
}

class AutomationStress : public ::testing::Test
{
protected:
    AutomationStress()
    {
        for (int knob = 0; knob < kNumKnobs; ++knob)
        {
            processor.midiCcAssignments[(size_t)knob].store(kFirstController + knob);
            auto& slider = sliders[(size_t)knob];
            attachments[(size_t)knob] =
                std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
                    processor.apvts, kParameters[(size_t)knob].id, slider);
        }
    }

    // Plays the burst on an audio thread, with short pauses so it spans several timer ticks, while
    // this thread runs the message loop; then lets the ring drain.
    void playConcurrently(const Burst& burst, std::mt19937& random)
    {
        std::vector<int> pausesUs;
        for (size_t i = 0; i < burst.blocks.size(); ++i)
            pausesUs.push_back(std::uniform_int_distribution<int>(0, 1500)(random));

        std::atomic<bool> finished{false};
        std::thread audio(
            [&]
            {
                juce::AudioBuffer<float> buffer(2, 64);
                for (size_t i = 0; i < burst.blocks.size(); ++i)
                {
                    buffer.clear();
                    juce::MidiBuffer midi(burst.blocks[i]);
                    processor.processBlock(buffer, midi);
                    std::this_thread::sleep_for(std::chrono::microseconds(pausesUs[i]));
                }
                finished.store(true);
            });

        while (!finished.load())
            runMessageLoop(1);

        audio.join();
        runMessageLoop(kDrainMs);
    }

    // What the host saw of each knob since the given event: rising values, each one that was sent.
    void expectInOrder(const Burst& burst, size_t from)
    {
        for (int knob = 0; knob < kNumKnobs; ++knob)
        {
            const auto values = host.valuesFor(knob, from);
            for (size_t i = 0; i < values.size(); ++i)
            {
                const float raw = values[i] * 127.0f;
                EXPECT_EQ(values[i], controllerValue(juce::roundToInt(raw))) << "not a sent value";
                EXPECT_LE(juce::roundToInt(raw), burst.finalValue[(size_t)knob]);
                if (i > 0)
                {
                    EXPECT_LT(values[i - 1], values[i]) << "knob " << knob << " out of order";
                }
            }
        }
    }

    // The host's last value, the parameter, the editor's slider and the value the chain reads agree.
    void expectInLine(int knob, float normalised)
    {
        auto& parameter = knobParameter(processor, knob);
        const auto values = host.valuesFor(knob);
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values.back(), normalised) << knob;
        const float real = parameter.convertFrom0to1(normalised);
        EXPECT_NEAR(parameter.convertFrom0to1(parameter.getValue()), real, 1e-4f) << knob;
        EXPECT_NEAR(processor.apvts.getRawParameterValue(kParameters[(size_t)knob].id)->load(), real, 1e-4f);
        EXPECT_NEAR(sliders[(size_t)knob].getValue(), real, 1e-4) << knob;
    }

    ZororevaVevuAudioProcessor processor;
    HostRecorder host{processor};
    std::array<juce::Slider, kNumKnobs> sliders;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, kNumKnobs> attachments;
};

TEST_F(AutomationStress, MovesThatFitTheRingAllReachTheHostInOrder)
{
    std::mt19937 random(1234);

    for (int round = 0; round < 24; ++round)
    {
        const int numMoves = std::uniform_int_distribution<int>(1, kRingCapacity)(random);
        const auto burst = makeBurst(random, numMoves, 24);
        const size_t from = host.events.size();

        playConcurrently(burst, random);

        expectInOrder(burst, from);
        for (int knob = 0; knob < kNumKnobs; ++knob)
        {
            const int last = burst.finalValue[(size_t)knob];
            if (last > 0)
                expectInLine(knob, controllerValue(last));
        }
    }

    host.expectWellFormed();
}

TEST_F(AutomationStress, OnlyAFullRingDropsMoves)
{
    runMessageLoop(kDrainMs);
    const size_t from = host.events.size();

    // One block on the message thread, so the timer cannot drain the ring in the middle of it: 254
    // input moves and one compress move fill the ring; the crush moves behind them are dropped.
    juce::MidiBuffer flood;
    for (int i = 0; i < kRingCapacity - 1; ++i)
        flood.addEvent(juce::MidiMessage::controllerEvent(1, kFirstController + inputGainIndex, 1 + i % 127),
                       i);
    flood.addEvent(juce::MidiMessage::controllerEvent(1, kFirstController + compressIndex, 77), 300);
    for (int i = 0; i < 45; ++i)
        flood.addEvent(juce::MidiMessage::controllerEvent(1, kFirstController + crushIndex, 1 + i), 400 + i);
    processMidi(processor, flood);
    runMessageLoop(kDrainMs);

    EXPECT_EQ(host.valuesFor(inputGainIndex, from), std::vector<float>{controllerValue(1 + 253 % 127)});
    EXPECT_EQ(host.valuesFor(compressIndex, from), std::vector<float>{controllerValue(77)});
    EXPECT_TRUE(host.eventsFor(crushIndex, from).empty());

    // The crush parameter already holds the last dropped move; the host and the chain do not.
    auto& crush = knobParameter(processor, crushIndex);
    EXPECT_NEAR(crush.convertFrom0to1(crush.getValue()), crush.convertFrom0to1(controllerValue(45)), 1e-4f);
    EXPECT_EQ(processor.apvts.getRawParameterValue("crush")->load(), 0.0f);

    sendController(processor, kFirstController + crushIndex, 33);
    runMessageLoop(kDrainMs);
    expectInLine(crushIndex, controllerValue(33));
}

TEST_F(AutomationStress, AfterConcurrentFloodsTheNextMoveRealignsEveryKnob)
{
    std::mt19937 random(99);

    for (int round = 0; round < 8; ++round)
    {
        // Up to 720 moves in a few blocks: well past what the ring holds.
        const auto burst = makeBurst(random, 6 * 120, 400);
        const size_t from = host.events.size();
        playConcurrently(burst, random);
        expectInOrder(burst, from);
    }

    for (int knob = 0; knob < kNumKnobs; ++knob)
        sendController(processor, kFirstController + knob, 10 + knob, 1 + knob);
    runMessageLoop(kDrainMs);

    for (int knob = 0; knob < kNumKnobs; ++knob)
        expectInLine(knob, controllerValue(10 + knob));

    host.expectWellFormed();
}
} // namespace
