// processBlock allocates nothing and takes no lock, on every path: normal, bypass, Crush above 70 %, mono
// and stereo, odd block sizes, and with MIDI controller messages in the block. The allocator and the lock
// calls are replaced for the whole executable (RealtimeGuard.cpp of the test support); a thread-local scope
// around each processBlock call counts what it calls.
#include "RealtimeGuard.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>

using namespace zoro;

namespace
{
using RealtimeGuard::Violations;

// Reached through volatile pointers so that the compiler cannot remove the calls.
void* (*volatile mallocFunction)(std::size_t) = std::malloc;
void (*volatile freeFunction)(void*) = std::free;
void* (*volatile newFunction)(std::size_t) = ::operator new;
void (*volatile deleteFunction)(void*) noexcept = ::operator delete;
int (*volatile lockFunction)(pthread_mutex_t*) = pthread_mutex_lock;
int (*volatile unlockFunction)(pthread_mutex_t*) = pthread_mutex_unlock;
void consume(const void*) {}
void (*volatile consumeFunction)(const void*) = consume;

// Runs the calls on this thread inside a scope and returns what they called.
template<typename Calls>
Violations countedDuring(Calls&& calls)
{
    RealtimeGuard::resetThisThread();
    {
        const RealtimeGuard::Scope scope;
        calls();
    }
    return RealtimeGuard::violationsOnThisThread();
}

// Returns what an allocation, a release and a lock made inside a scope look like to the counters.
Violations probeInterposition()
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    return countedDuring(
        [&mutex]
        {
            freeFunction(mallocFunction(32));
            deleteFunction(newFunction(64));
            lockFunction(&mutex);
            unlockFunction(&mutex);
        });
}

void setParameter(ZororevaVevuAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter(id);
    ASSERT_NE(parameter, nullptr) << id;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

void fill(juce::AudioBuffer<float>& buffer, int seed)
{
    juce::Random random(seed);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample(ch, n, 1.2f * (random.nextFloat() - 0.5f) + 0.5f * std::sin(0.01f * (float)n));
}

// Calls processBlock inside a scope and returns what it called.
Violations processInScope(ZororevaVevuAudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                          juce::MidiBuffer& midi)
{
    return countedDuring([&] { processor.processBlock(buffer, midi); });
}

struct Scenario
{
    const char* name;
    int numChannels;
    double sampleRate;
    int blockSize;
    float compress, punch, crush;
    bool bypass;
    bool withMidi;
    bool withNonFinite = false; // NaN and infinity in some blocks, so the state repair runs
};

std::ostream& operator<<(std::ostream& stream, const Scenario& scenario)
{
    return stream << scenario.name;
}

class ProcessBlockIsRealtimeSafe : public ::testing::TestWithParam<Scenario>
{
};

// Short controller messages (3 bytes, stored in place), on several channels and numbers, plus a note.
juce::MidiBuffer makeControllerBlock(int blockSize, int numEvents)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < numEvents; ++i)
        midi.addEvent(juce::MidiMessage::controllerEvent(1 + i % 16, 20 + i % 8, (i * 37) % 128),
                      (i * 7) % blockSize);
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    return midi;
}
} // namespace

TEST(Interposition, CatchesAllocationsReleasesAndLocksInsideAScope)
{
    const auto caught = probeInterposition();
    EXPECT_GE(caught.allocations(), 2u);
    EXPECT_GE(caught.frees(), 2u);
    EXPECT_GE(caught.locks(), 1u);
}

TEST(Interposition, CatchesAllocationsAndLocksMadeInsideJuce)
{
    const juce::uint8 sysex[] = {0x7e, 0x7f, 0x06, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    juce::CriticalSection criticalSection;
    const auto caught = countedDuring(
        [&]
        {
            {
                const auto message = juce::MidiMessage::createSysExMessage(sysex, (int)sizeof(sysex));
                consumeFunction(message.getRawData()); // escapes, so the allocation cannot be optimised away
            }
            const juce::ScopedLock lock(criticalSection);
        });
    EXPECT_GE(caught.allocations(), 1u);
    EXPECT_GE(caught.frees(), 1u);
    EXPECT_GE(caught.locks(), 1u);
}

TEST(Interposition, IgnoresCallsOutsideAScope)
{
    RealtimeGuard::resetThisThread();
    freeFunction(mallocFunction(16));
    EXPECT_EQ(countedDuring([] {}).total(), 0u);
    EXPECT_EQ(RealtimeGuard::violationsOnThisThread().total(), 0u);
}

TEST_P(ProcessBlockIsRealtimeSafe, NoAllocationAndNoLock)
{
    const Scenario scenario = GetParam();

    auto processor = std::make_unique<ZororevaVevuAudioProcessor>();
    const auto set =
        scenario.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    ASSERT_TRUE(processor->setBusesLayout(layout));

    setParameter(*processor, "compress", scenario.compress);
    setParameter(*processor, "punch", scenario.punch);
    setParameter(*processor, "crush", scenario.crush);
    setParameter(*processor, "bypass", scenario.bypass ? 1.0f : 0.0f);
    processor->prepareToPlay(scenario.sampleRate, scenario.blockSize);

    std::array<float, kNumKnobs> initialValues{};
    for (int knob = 0; knob < kNumKnobs; ++knob)
        initialValues[(size_t)knob] = processor->apvts.getParameter(kParameters[(size_t)knob].id)->getValue();

    if (scenario.withMidi)
    {
        // Bind two knobs to controllers and arm a learn, so the blocks learn, apply and queue changes.
        processor->midiCcAssignments[1].store(20);
        processor->midiCcAssignments[3].store(21);
        processor->midiLearnTarget.store(2);
    }

    // Block sizes include a single sample, odd lengths and a block longer than the prepared size.
    const int sizes[] = {scenario.blockSize, 1, 37, scenario.blockSize, 4 * scenario.blockSize,
                         scenario.blockSize};
    int blockNumber = 0;
    for (int round = 0; round < 20; ++round)
    {
        for (int size : sizes)
        {
            juce::AudioBuffer<float> buffer(scenario.numChannels, size);
            fill(buffer, ++blockNumber);
            if (scenario.withNonFinite && blockNumber % 3 == 0)
            {
                buffer.setSample(0, size / 2, std::numeric_limits<float>::quiet_NaN());
                buffer.setSample(scenario.numChannels - 1, size - 1, std::numeric_limits<float>::infinity());
            }
            // 150 controller events per block: the 256-slot queue fills up within two blocks and stays full.
            juce::MidiBuffer midi = scenario.withMidi ? makeControllerBlock(size, 150) : juce::MidiBuffer();
            if (scenario.withMidi && round % 5 == 0)
                processor->midiLearnTarget.store(round % 6);

            const auto report = processInScope(*processor, buffer, midi);
            ASSERT_EQ(report.total(), 0u)
                << scenario.name << ", block " << blockNumber << " of " << size << " samples:\n"
                << RealtimeGuard::describe(report);
        }
    }

    if (scenario.withMidi)
    {
        // The controller messages were handled: the armed learn was consumed and bound knobs moved.
        EXPECT_EQ(processor->midiLearnTarget.load(), -1);
        int boundKnobs = 0, movedKnobs = 0;
        for (int knob = 0; knob < kNumKnobs; ++knob)
        {
            boundKnobs += processor->midiCcAssignments[(size_t)knob].load() >= 0 ? 1 : 0;
            auto* parameter = processor->apvts.getParameter(kParameters[(size_t)knob].id);
            movedKnobs += parameter->getValue() != initialValues[(size_t)knob] ? 1 : 0;
        }
        EXPECT_GT(boundKnobs, 0);
        EXPECT_GT(movedKnobs, 0);
    }

    // An empty block and a block with no channels return early, also without allocating.
    juce::AudioBuffer<float> empty(scenario.numChannels, 0);
    juce::MidiBuffer midi = scenario.withMidi ? makeControllerBlock(1, 10) : juce::MidiBuffer();
    EXPECT_EQ(processInScope(*processor, empty, midi).total(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ProcessBlockIsRealtimeSafe,
    ::testing::Values(
        Scenario{"stereo defaults", 2, 48000.0, 512, 30.0f, 50.0f, 0.0f, false, false},
        Scenario{"mono defaults", 1, 48000.0, 512, 30.0f, 50.0f, 0.0f, false, false},
        Scenario{"stereo bypass", 2, 48000.0, 512, 30.0f, 50.0f, 0.0f, true, false},
        Scenario{"mono bypass", 1, 44100.0, 256, 30.0f, 50.0f, 0.0f, true, false},
        Scenario{"stereo full", 2, 48000.0, 512, 100.0f, 100.0f, 100.0f, false, false},
        Scenario{"stereo crush 85", 2, 96000.0, 128, 80.0f, 70.0f, 85.0f, false, false},
        Scenario{"mono crush 85", 1, 44100.0, 64, 80.0f, 70.0f, 85.0f, false, false},
        Scenario{"stereo midi", 2, 48000.0, 512, 30.0f, 50.0f, 0.0f, false, true},
        Scenario{"mono midi", 1, 48000.0, 256, 60.0f, 90.0f, 80.0f, false, true},
        Scenario{"stereo bypass midi", 2, 48000.0, 512, 30.0f, 50.0f, 0.0f, true, true},
        Scenario{"stereo non-finite input", 2, 48000.0, 512, 80.0f, 100.0f, 90.0f, false, false, true},
        Scenario{"mono non-finite input", 1, 44100.0, 256, 30.0f, 50.0f, 0.0f, false, false, true},
        Scenario{"bypass non-finite input", 2, 48000.0, 512, 30.0f, 50.0f, 0.0f, true, false, true}),
    [](const ::testing::TestParamInfo<Scenario>& paramInfo)
    {
        std::string name = paramInfo.param.name;
        for (auto& c : name)
            if (!std::isalnum((unsigned char)c))
                c = '_';
        return name;
    });

TEST(ProcessBlockIsRealtimeSafe, BeforePrepareToPlay)
{
    ZororevaVevuAudioProcessor processor;
    juce::AudioBuffer<float> buffer(2, 512);
    fill(buffer, 7);
    juce::MidiBuffer midi;
    EXPECT_EQ(processInScope(processor, buffer, midi).total(), 0u);
}

int main(int argc, char** argv)
{
    // Refuse to report success if the replacements are not in force: a scope must see a malloc, a free,
    // an operator new/delete and a mutex lock.
    const auto probe = probeInterposition();
    if (probe.allocations() < 2 || probe.frees() < 2 || probe.locks() < 1)
    {
        std::fprintf(
            stderr,
            "FATAL: the allocator/lock interposition is not active (caught %llu allocations, %llu frees, "
            "%llu locks of at least 2, 2 and 1); the real-time safety tests would prove nothing.\n",
            (unsigned long long)probe.allocations(), (unsigned long long)probe.frees(),
            (unsigned long long)probe.locks());
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
