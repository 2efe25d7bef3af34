#pragma once

#include "PluginHostHarness.h"
#include "RealtimeGuard.h"
#include "TestSignals.h"
#include "ValidationReport.h"

#include "plugin/Parameters.h"

#include <mutex>

// One format build of the product as the checks see it: how to make instances, and the real-time tally
// that every guarded processing call of every check adds to.
class PluginUnderTest
{
public:
    PluginUnderTest(PluginHostHarness::Host& hostIn, PluginHostHarness::FoundPlugin pluginIn);

    const juce::String& format() const { return plugin.formatName; }
    bool isVst3() const { return plugin.formatName == "VST3"; }

    // A new stereo instance prepared for the rate and block size; null with the reason in error.
    std::unique_ptr<juce::AudioPluginInstance> create(double sampleRate, int blockSize, juce::String& error);

    // processBlock with the real-time guard armed around it; the sites it finds join the tally.
    void process(juce::AudioProcessor& instance, juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi);
    void process(juce::AudioProcessor& instance, juce::AudioBuffer<float>& audio);

    // Adds what another thread's guarded calls found (call after that thread's last guarded call).
    void addViolations(const RealtimeGuard::Violations& violations);
    RealtimeGuard::Violations violations() const;

    PluginHostHarness::Host& host;
    PluginHostHarness::FoundPlugin plugin;

private:
    // Held for the whole run: the real-time report reads symbols from the module after the checks'
    // instances are gone, and an LV2 host unloads the module with its last instance.
    std::unique_ptr<juce::AudioPluginInstance> moduleKeeper;

    mutable std::mutex tallyLock; // never taken inside a guarded call
    RealtimeGuard::Violations tally;
};

// The parameter of the product's table in this instance, or null.
juce::AudioProcessorParameter* findOwnParameter(juce::AudioProcessor& instance,
                                                const zoro::ParameterSpec& spec);

// Sets a parameter of the table to a value in its own units through its normalised value, as a host does.
bool setOwnParameter(juce::AudioProcessor& instance, const zoro::ParameterSpec& spec, float value);

// Deterministic test programme: drum-like bursts, a swept tone, noise, a full-scale square passage,
// quiet stretches with tiny values and silence, at the given rate (the test support's stress signal).
inline juce::AudioBuffer<float> makeProgramme(int numChannels, int numSamples, double sampleRate,
                                              juce::uint32 seed)
{
    return zoro::test::makeStressSignal<juce::AudioBuffer<float>>(numChannels, numSamples, sampleRate, seed);
}

// First problem with a processed buffer (NaN, infinity, a denormal), or empty when it is clean.
juce::String findBadSample(const juce::AudioBuffer<float>& audio);

float peakOf(const juce::AudioBuffer<float>& audio, int start, int length);

// "function (module)" for a code address, via the module's symbol table.
juce::String describeCallSite(const void* address);

// True for the call sites that belong to the framework around the processor rather than to the processor:
// JUCE's VST3 wrapper (it locks the processor's callback lock and builds its channel map around every
// call); JUCE's LV2 wrapper growing its buffer in run() when a block exceeds the size it was instantiated
// for; and the listener locks of the parameters and of their value tree, which JUCE takes when a wrapper
// hands host automation to a parameter on the audio thread, with the message queue's lock when an open
// editor's attachments pass the change on. The processor itself only ever sets parameters quietly there
// and allocates nothing.
bool isFrameworkSite(const juce::String& description);
