/*
 * Sets up the parameters, a listener and a timer, and passes audio through unchanged. The
 * constructor looks up parameter pointers by ID once; processBlock hands MIDI to
 * handleMidiControllers, while the timer flushes automation events on the message thread.
 */
#include "PluginProcessor.h"

#include "ProductInfo.h"

ZororevaVevuAudioProcessor::ZororevaVevuAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      apvts(*this, nullptr, "PARAMETERS", createParameterLayout())
{
    // MIDI controller numbers run from 0 to 127, so -1 can match none of them.
    for (auto& slot : midiCcAssignments)
        slot.store(-1);

    // Keeping the pointers saves a lookup by string later. Slot i matches kParameters[i], so both
    // must keep the same order.
    for (int i = 0; i < numParameters; ++i)
        rawParameterValues[(size_t) i] = apvts.getRawParameterValue(kParameters[(size_t) i].id);

    // Takes the first kNumKnobs entries of kParameters, so the learnable ones must stay at its
    // front.
    for (int i = 0; i < kNumKnobs; ++i)
        learnableParameters[(size_t) i] = apvts.getParameter(kParameters[(size_t) i].id);

    for (int i = 0; i < kNumPresetParameters; ++i)
        apvts.addParameterListener(kParameters[(size_t) i].id, this);

    // 16 ms gives about 62 callbacks a second.
    startTimer(16);
}

ZororevaVevuAudioProcessor::~ZororevaVevuAudioProcessor()
{
    // Stopped first, so that no callback runs while the gestures are closed and the listeners
    // removed.
    stopTimer();
    endOpenGestures();

    // Must cover the same range as the constructor's loop, or apvts would keep a pointer to this
    // listener.
    for (int i = 0; i < kNumPresetParameters; ++i)
        apvts.removeParameterListener(kParameters[(size_t) i].id, this);
}

const juce::String ZororevaVevuAudioProcessor::getName() const { return ProductInfo::kName; }

void ZororevaVevuAudioProcessor::prepareToPlay(double sampleRate, int) { currentSampleRate = sampleRate; }

void ZororevaVevuAudioProcessor::releaseResources() {}

void ZororevaVevuAudioProcessor::processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer& midiMessages)
{
    // Denormals count as zero until this object leaves scope, so it has to come before the work.
    juce::ScopedNoDenormals noDenormals;
    handleMidiControllers(midiMessages);
}

double ZororevaVevuAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool ZororevaVevuAudioProcessor::acceptsMidi() const { return true; }
bool ZororevaVevuAudioProcessor::producesMidi() const { return false; }
bool ZororevaVevuAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* ZororevaVevuAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

bool ZororevaVevuAudioProcessor::hasEditor() const { return true; }

bool ZororevaVevuAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // Mono to mono and stereo to stereo pass; mono in with stereo out is refused.
    return layouts.getMainInputChannelSet() == output;
}

float ZororevaVevuAudioProcessor::decayedLevel(const std::atomic<float>& level) const { return level.load(); }

void ZororevaVevuAudioProcessor::timerCallback() { flushAutomationEventsOnMessageThread(); }

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new ZororevaVevuAudioProcessor(); }
