/*
 * Connects the host to the signal chain. Each block first applies incoming controllers, then takes
 * one snapshot of the parameters, runs the chain or its bypass, and publishes levels and gain
 * through atomics. The meter getters read those atomics and fade them by the time since the last
 * block. A timer on the message thread passes the controller changes queued by the audio thread on
 * to the host.
 */
#include "plugin/PluginProcessor.h"

#include "base/ProductInfo.h"

#include <algorithm>
#include <cmath>

using namespace zoro;

ZororevaVevuAudioProcessor::ZororevaVevuAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      apvts(*this, nullptr, "PARAMETERS", createParameterLayout())
{
    // Zero is a valid controller number, so unbound slots need −1 before any MIDI arrives.
    for (auto& slot : midiCcAssignments)
        slot.store(-1);

    // Looking the values up by ID once leaves the audio thread with plain atomic loads.
    for (int i = 0; i < numParameters; ++i)
        rawParameterValues[(size_t)i] = apvts.getRawParameterValue(kParameters[(size_t)i].id);

    for (int i = 0; i < kNumKnobs; ++i)
        learnableParameters[(size_t)i] = apvts.getParameter(kParameters[(size_t)i].id);

    for (int i = 0; i < kNumPresetParameters; ++i)
        apvts.addParameterListener(kParameters[(size_t)i].id, this);

    if (wrapperType == wrapperType_VST3 || wrapperType == wrapperType_LV2)
        wrapperMessageThread.emplace();

    // Started last, as a tick uses the parameter pointers filled in above. It fires about 60 times
    // a second.
    startTimer(16);
}

ZororevaVevuAudioProcessor::~ZororevaVevuAudioProcessor()
{
    // The timer must stop first, or a later tick could open a gesture again after
    // endOpenGestures() has closed them.
    stopTimer();
    endOpenGestures();

    for (int i = 0; i < kNumPresetParameters; ++i)
        apvts.removeParameterListener(kParameters[(size_t)i].id, this);
}

const juce::String ZororevaVevuAudioProcessor::getName() const
{
    return ProductInfo::kName;
}

void ZororevaVevuAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    chain.prepare(sampleRate, samplesPerBlock, readChainSettings());
    lastProcessTimeMs.store(juce::Time::getMillisecondCounterHiRes());
}

void ZororevaVevuAudioProcessor::releaseResources() {}

void ZororevaVevuAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer,
                                              juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    // Runs before the settings are read, so a controller change takes effect in this same block,
    // and before the empty-block return, so MIDI that comes without audio still counts.
    handleMidiControllers(midiMessages);

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0)
        return;

    const ChainSettings settings = readChainSettings();
    const bool bypassed = settings.bypass >= 0.5f;

    // The bypass gets read-only pointers: the input stays in the buffer as the output.
    if (bypassed)
        chain.processBypass(buffer.getArrayOfReadPointers(), numChannels, numSamples);
    else
        chain.processFast(buffer.getArrayOfWritePointers(), numChannels, numSamples, settings);

    publishLevels(numChannels, bypassed);
}

ChainSettings ZororevaVevuAudioProcessor::readChainSettings()
{
    // A host may send NaN (an LV2 or VST3 host passes it through the parameter's range): the chain then
    // goes on with the parameter's last finite value, its default before any.
    ChainSettings settings;
    for (int i = 0; i < numParameters; ++i)
    {
        const float read = rawParameterValues[(size_t)i]->load();
        auto& kept = lastFiniteParameterValues[(size_t)i];
        if (std::isfinite(read))
            kept = read;
        chainSettingOf(settings, i) = kept;
    }
    return settings;
}

void ZororevaVevuAudioProcessor::publishLevels(int numChannels, bool bypassed)
{
    inputLevel.store(chain.getInputPeakHold());
    outputLevel.store(chain.getOutputPeakHold());

    // The bypassed chain applies no gain; a processed mono block leaves the second channel's gain alone.
    const auto& gains = chain.channelGain;
    const float gain = bypassed ? 1.0f : numChannels > 1 ? std::min(gains[0], gains[1]) : gains[0];
    // A non-finite gain is published as 1, no reduction, so it can't reach the meter.
    compressorGain.store(std::isfinite(gain) ? gain : 1.0f);

    lastProcessTimeMs.store(juce::Time::getMillisecondCounterHiRes());
}

double ZororevaVevuAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool ZororevaVevuAudioProcessor::acceptsMidi() const
{
    return true;
}
bool ZororevaVevuAudioProcessor::producesMidi() const
{
    return false;
}
bool ZororevaVevuAudioProcessor::isMidiEffect() const
{
    return false;
}

bool ZororevaVevuAudioProcessor::hasEditor() const
{
    return true;
}

bool ZororevaVevuAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // Input and output must match, which leaves mono to mono and stereo to stereo.
    return layouts.getMainInputChannelSet() == output;
}

float ZororevaVevuAudioProcessor::decayedLevel(const std::atomic<float>& level) const
{
    return level.load() * decayAfterLastBlock();
}

float ZororevaVevuAudioProcessor::decayAfterLastBlock() const
{
    // Keeps falling with the meters' 300 ms time constant after the host stops calling processBlock.
    const double last = lastProcessTimeMs.load();
    // Zero means that nothing has been prepared yet, so there is no moment to fade from. The
    // negated test catches NaN too.
    if (!(last > 0.0))
        return 1.0f;

    const double now = juce::Time::getMillisecondCounterHiRes();
    const auto elapsedSeconds = (float)std::max((now - last) * 0.001, 0.0);
    // After 300 ms the factor is e^-1, about 0.37; after 600 ms about 0.14.
    return std::exp(elapsedSeconds / -0.3f);
}

float ZororevaVevuAudioProcessor::getGainReduction() const
{
    const float gain = compressorGain.load();
    // A gain of 0.5 gives about 6 dB. The floor of 1.0e-6 keeps the logarithm finite at zero gain
    // and caps the result at 120 dB.
    const float reduction = gain < 1.0f ? -20.0f * std::log10(std::max(gain, 1.0e-6f)) : 0.0f;
    return reduction * decayAfterLastBlock();
}

void ZororevaVevuAudioProcessor::timerCallback()
{
    flushAutomationEventsOnMessageThread();
}
