/*
 * Creates prepared stereo instances of one plug-in build and runs their processing under the
 * real-time guard, gathering what the guard finds into one tally. Each guarded call resets its
 * thread's record, processes, and then merges the result under a lock, so several threads can add
 * to the same tally. The free functions help the checks around that: they find and set parameters,
 * inspect output buffers, and turn the tally's code addresses into names that can be sorted into
 * framework and processor sites.
 */
#include "PluginUnderTest.h"

#include <cmath>
#include <dlfcn.h>

using namespace zoro;

PluginUnderTest::PluginUnderTest(PluginHostHarness::Host& hostIn, PluginHostHarness::FoundPlugin pluginIn)
    : host(hostIn), plugin(std::move(pluginIn))
{
    // An error here is dropped because this instance only holds the module; a plug-in that cannot
    // be created reports its reason through create().
    juce::String ignored;
    moduleKeeper = host.create(plugin, 48000.0, 512, ignored);
}

std::unique_ptr<juce::AudioPluginInstance> PluginUnderTest::create(double sampleRate, int blockSize,
                                                                   juce::String& error)
{
    auto instance = host.create(plugin, sampleRate, blockSize, error);
    if (instance == nullptr)
        return nullptr;

    // The layout is settled before prepareToPlay, so that the processor prepares for the channels
    // it will get. On refusal the instance is destroyed on return and the caller sees only null
    // and the reason.
    if (!PluginHostHarness::setMainLayout(*instance, juce::AudioChannelSet::stereo()))
    {
        error = "stereo layout refused";
        return nullptr;
    }

    instance->prepareToPlay(sampleRate, blockSize);
    return instance;
}

void PluginUnderTest::process(juce::AudioProcessor& instance, juce::AudioBuffer<float>& audio,
                              juce::MidiBuffer& midi)
{
    // Clears what earlier calls left on this thread, so that nothing is added to the tally twice.
    // The inner block then disarms the guard before the result is merged, which keeps the lock
    // taken there out of the record.
    RealtimeGuard::resetThisThread();
    {
        const RealtimeGuard::Scope guard(RealtimeGuard::Callers::outsideTheProgram);
        instance.processBlock(audio, midi);
    }
    addViolations(RealtimeGuard::violationsOnThisThread());
}

void PluginUnderTest::process(juce::AudioProcessor& instance, juce::AudioBuffer<float>& audio)
{
    juce::MidiBuffer midi;
    process(instance, audio, midi);
}

void PluginUnderTest::addViolations(const RealtimeGuard::Violations& found)
{
    // The usual case of no findings returns without touching the lock.
    if (found.numSites == 0)
        return;

    const std::scoped_lock lock(tallyLock);
    tally.add(found);
}

RealtimeGuard::Violations PluginUnderTest::violations() const
{
    // Returns a copy made while the lock is held, so the caller can walk through it while other
    // threads go on adding.
    const std::scoped_lock lock(tallyLock);
    return tally;
}

juce::AudioProcessorParameter* findOwnParameter(juce::AudioProcessor& instance, const ParameterSpec& spec)
{
    // VST3 numbers its parameters, so its IDs are not ours: the name finds it there, the ID in LV2.
    if (auto* byId = PluginHostHarness::findParameter(instance, spec.id))
        return byId;
    return PluginHostHarness::findParameter(instance, spec.name);
}

bool setOwnParameter(juce::AudioProcessor& instance, const ParameterSpec& spec, float value)
{
    auto* parameter = findOwnParameter(instance, spec);
    if (parameter == nullptr)
        return false;

    // Maps the range linearly onto 0 to 1: a value of 5 in a range of 0 to 20 is sent as 0.25.
    // Nothing is clamped, so the value has to lie within the parameter's range.
    parameter->setValueNotifyingHost((value - spec.minimum) / (spec.maximum - spec.minimum));
    return true;
}

juce::String findBadSample(const juce::AudioBuffer<float>& audio)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const auto* samples = audio.getReadPointer(channel);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            // Zero has a class of its own and passes; only non-zero values too small for a normal
            // float count as denormal.
            const auto kind = std::fpclassify(samples[i]);
            if (kind == FP_NAN || kind == FP_INFINITE)
                return "non-finite sample " + juce::String(samples[i]) + " at " + juce::String(i);
            if (kind == FP_SUBNORMAL)
                return "denormal sample at " + juce::String(i);
        }
    }
    return {};
}

// The largest absolute value over all channels in the given stretch, which has to lie inside the
// buffer.
float peakOf(const juce::AudioBuffer<float>& audio, int start, int length)
{
    float peak = 0.0f;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        peak = juce::jmax(peak, audio.getMagnitude(channel, start, length));
    return peak;
}

juce::String describeCallSite(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return juce::String::toHexString((juce::pointer_sized_int)address);

    const juce::File module(info.dli_fname);
    // The module's load address is taken off because addr2line expects an offset into the file.
    // The one less moves a return address back into the call itself: when a call is the last
    // instruction of a function, the address after it already belongs to the next one.
    const auto offset = (juce::pointer_sized_int)((const char*)address - (const char*)info.dli_fbase) - 1;

    // The plug-ins keep their symbols private; addr2line reads them from the module's symbol table.
    juce::ChildProcess addr2line;
    juce::String function;
    if (addr2line.start(juce::StringArray{"addr2line", "-f", "-C", "-e", module.getFullPathName(),
                                          "0x" + juce::String::toHexString(offset)}))
        function = addr2line.readAllProcessOutput().upToFirstOccurrenceOf("\n", false, false).trim();

    if (function.isEmpty() || function == "??")
        function = info.dli_sname != nullptr ? juce::String(info.dli_sname)
                                             : "0x" + juce::String::toHexString(offset);

    return function + " (" + module.getFileName() + ")";
}

bool isFrameworkSite(const juce::String& description)
{
    // Matches anywhere in the text, so a description may carry counts before the function name and
    // the module after it.
    for (const auto* frameworkFunction :
         {"juce::JuceVST3Component::", "juce::lv2_client::", "juce::AudioBuffer<float>::setSize",
          "juce::AudioProcessorParameter::sendValueChangedMessageToListeners",
          "juce::AudioProcessorValueTreeState::ParameterAdapter::parameterValueChanged",
          // The processor alone posts nothing: the product's own real-time tests run it without an editor.
          "juce::MessageManager::isThisTheMessageThread", "juce::MessageManager::postMessageToSystemQueue"})
        if (description.contains(frameworkFunction))
            return true;
    return false;
}
