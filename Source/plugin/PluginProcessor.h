#pragma once

#include "dsp/CompressorChain.h"
#include "plugin/Parameters.h"
#include "plugin/WrapperMessageThread.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

// One MIDI-driven parameter change on its way from the audio thread to the message thread.
struct AutomationEvent
{
    std::uint8_t parameterIndex = 0; // knob index 0 to 5
    float normalisedValue = 0.0f;    // new normalised value 0 to 1
};

class ZororevaVevuAudioProcessor : public juce::AudioProcessor,
                                   private juce::Timer,
                                   private juce::AudioProcessorValueTreeState::Listener
{
public:
    ZororevaVevuAudioProcessor();
    ~ZororevaVevuAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Published peak levels (linear), decaying with a 300 ms time constant once processing stops.
    float getInputLevel() const { return decayedLevel(inputLevel); }
    float getOutputLevel() const { return decayedLevel(outputLevel); }

    // The compressor's gain reduction after the last block, in dB (0 or more): the deeper of the two
    // channels, 0 while bypassed. Falls like the levels once processing stops. Any thread.
    float getGainReduction() const;

    // Applies factory preset 0 to 13 as one host gesture per parameter; other indices do nothing.
    void loadFactoryPreset(int index);

    juce::AudioProcessorValueTreeState apvts;

private:
    std::array<std::atomic<float>*, zoro::numParameters> rawParameterValues{};
    double currentSampleRate = 44100.0;

    // The signal chain's state (smoothed controls, filters, envelopes, delay lines, peak holds).
    zoro::CompressorChain chain;

    // Published once per block by the audio thread, read by the level meter on any thread.
    std::atomic<float> inputLevel{0.0f};        // input peak hold, linear
    std::atomic<float> outputLevel{0.0f};       // output peak hold, linear
    std::atomic<double> lastProcessTimeMs{0.0}; // millisecond counter at the end of the last block
    std::atomic<float> compressorGain{1.0f};    // the channel pair's smaller compressor gain, linear

    // The nine parameter values of this moment, one atomic load each; a non-finite value reads as the
    // parameter's last finite one. Audio thread, and prepareToPlay.
    zoro::ChainSettings readChainSettings();
    std::array<float, zoro::numParameters> lastFiniteParameterValues = zoro::defaultParameterValues();
    void publishLevels(int numChannels, bool bypassed);

public:
    // Controller number 0 to 127 bound to each knob, −1 when none.
    std::array<std::atomic<int>, zoro::kNumKnobs> midiCcAssignments;
    // Knob index armed for learning, −1 when no learn gesture is in progress.
    std::atomic<int> midiLearnTarget{-1};

private:
    // At most 255 MIDI-driven changes wait for the message thread; more are dropped.
    static constexpr std::size_t kAutomationQueueSize = 256;

    // The parameters the controllers drive, in knob order.
    std::array<juce::RangedAudioParameter*, zoro::kNumKnobs> learnableParameters{};
    // Single-producer single-consumer ring from the audio thread to the message thread: each side
    // advances only its own index, publishing it with release and reading the other's with acquire.
    std::array<AutomationEvent, kAutomationQueueSize> automationQueue{};
    std::atomic<std::size_t> automationWriteIndex{0};
    std::atomic<std::size_t> automationReadIndex{0};
    // Message thread only: an open host gesture per knob, and when its last value went to the host
    // (millisecond counter).
    std::array<bool, zoro::kNumKnobs> gestureActive{};
    std::array<double, zoro::kNumKnobs> lastMidiChangeTimeMs{};

public:
    // Factory preset in force (0 to 13), or −1 once the settings have been edited.
    std::atomic<int> factoryPresetIndex{-1};

private:
    // True only while loadFactoryPreset writes parameters, so its changes do not count as edits.
    std::atomic<bool> applyingPreset{false};

    // The VST3 and LV2 builds' share in the wrappers' message thread (WrapperMessageThread.h); empty in
    // the other forms.
    std::optional<juce::SharedResourcePointer<zoro::WrapperMessageThread>> wrapperMessageThread;

    float decayedLevel(const std::atomic<float>& level) const;
    float decayAfterLastBlock() const;

    // MIDI learning and the bridge to host automation.
    void handleMidiControllers(const juce::MidiBuffer& midiMessages); // audio thread, first in processBlock
    void pushAutomationEvent(int knobIndex, float normalisedValue);   // audio thread
    void flushAutomationEventsOnMessageThread();                      // every timer tick
    void endOpenGestures();                                           // destructor, after the timer stops

    void timerCallback() override;
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZororevaVevuAudioProcessor)
};
