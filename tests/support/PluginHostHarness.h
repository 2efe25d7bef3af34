#pragma once

#include "ProcessInBlocks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

// Loading and driving VST3 and LV2 plug-ins through JUCE's hosting, the way a host does: the
// validation suite and the benchmarks share it. Everything here runs on the calling thread; creation
// and state calls belong on the message thread, processing on whichever thread plays audio.
namespace PluginHostHarness
{
// A plug-in found in a bundle, with the format that loads it.
struct FoundPlugin
{
    juce::PluginDescription description;
    juce::String formatName; // "VST3" or "LV2"
};

// Owns the formats. One per process: JUCE's LV2 host keeps one world per format object.
class Host
{
public:
    Host();

    // Describes the plug-in in a VST3 bundle (the ".vst3" folder). Empty when the bundle holds none.
    std::optional<FoundPlugin> findVst3(const juce::File& bundle, juce::String& error);

    // Describes the LV2 plug-in with the given URI among the bundles in a folder. JUCE's LV2 host ignores
    // $LV2_PATH and has already loaded ~/.lv2 and the system folders; where two bundles carry the same URI
    // the first one loaded wins, so a test of a build must run with a HOME that holds no installed copy.
    std::optional<FoundPlugin> findLv2(const juce::File& folder, const juce::String& uri,
                                       juce::String& error);

    std::unique_ptr<juce::AudioPluginInstance> create(const FoundPlugin& plugin, double sampleRate,
                                                      int blockSize, juce::String& error);

    juce::AudioPluginFormatManager formats;
};

// The parameter whose ID or name matches (IDs as the format reports them: a VST3 number, an LV2 URI whose
// last segment is our ID). Hosts order parameters differently, so checks never rely on an index.
juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const juce::String& idOrName);

// Sets the parameter to a value in its own units (dB, 0 to 100, 0 or 1) given the plain range it
// reports; returns false when the parameter is missing or has no range.
bool setPlainValue(juce::AudioProcessor& processor, const juce::String& idOrName, float value,
                   float rangeMinimum, float rangeMaximum);

// Mono-in/mono-out or stereo-in/stereo-out main buses; false when the plug-in refuses the layout.
bool setMainLayout(juce::AudioProcessor& processor, const juce::AudioChannelSet& channels);

using zoro::test::processInBlocks;

// Runs the message loop of this thread for the given time, so that plug-in timers and host callbacks
// that are posted to it are delivered.
void pumpMessages(int milliseconds);

juce::MemoryBlock getState(juce::AudioProcessor& processor);
void setState(juce::AudioProcessor& processor, const juce::MemoryBlock& state);
} // namespace PluginHostHarness
