/*
 * Loads VST3 and LV2 plug-ins through JUCE's format classes, then drives the created instances. A
 * find call turns a bundle or URI into a description and create() turns that description into an
 * instance, both through the formats registered in the constructor. The free functions need just a
 * processor, so they also work on one that was not hosted. Lookup failures come back as empty
 * results, null or false.
 */
#include "PluginHostHarness.h"

namespace PluginHostHarness
{
Host::Host()
{
    // The format manager takes ownership of the raw pointers and deletes the formats with itself.
    formats.addFormat(new juce::VST3PluginFormat());
    formats.addFormat(new juce::LV2PluginFormat());
}

namespace
{
juce::AudioPluginFormat* formatNamed(juce::AudioPluginFormatManager& formats, const juce::String& name)
{
    for (auto* format : formats.getFormats())
        if (format->getName() == name)
            return format;

    return nullptr;
}

// Copies the description out, because the array owns its elements and dies with the caller. The
// error text is written only on failure.
std::optional<FoundPlugin> firstOf(juce::OwnedArray<juce::PluginDescription>& found,
                                   const juce::String& format, const juce::String& where, juce::String& error)
{
    if (found.isEmpty())
    {
        error = "no " + format + " plug-in in " + where;
        return std::nullopt;
    }

    return FoundPlugin{*found.getFirst(), format};
}
} // namespace

std::optional<FoundPlugin> Host::findVst3(const juce::File& bundle, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    // An unregistered format leaves the list empty, so it is reported just like a bundle without a
    // plug-in.
    if (auto* format = formatNamed(formats, "VST3"))
        format->findAllTypesForFile(found, bundle.getFullPathName());

    return firstOf(found, "VST3", bundle.getFullPathName(), error);
}

std::optional<FoundPlugin> Host::findLv2(const juce::File& folder, const juce::String& uri,
                                         juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    auto* format = formatNamed(formats, "LV2");

    if (format != nullptr)
    {
        // LV2 plug-ins are identified by URI, not by file: the search loads the folder's bundles,
        // recursively and synchronously, and returns URIs.
        for (const auto& candidate :
             format->searchPathsForPlugins(juce::FileSearchPath(folder.getFullPathName()), true, false))
        {
            if (candidate == uri)
            {
                format->findAllTypesForFile(found, candidate);
                break;
            }
        }
    }

    return firstOf(found, "LV2", uri + " in " + folder.getFullPathName(), error);
}

std::unique_ptr<juce::AudioPluginInstance> Host::create(const FoundPlugin& plugin, double sampleRate,
                                                        int blockSize, juce::String& error)
{
    return formats.createPluginInstance(plugin.description, sampleRate, blockSize, error);
}

juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const juce::String& idOrName)
{
    // A VST3 host's own bypass switch carries the name "Bypass" too; it is never one of ours.
    auto* hostBypass = [&]() -> juce::AudioProcessorParameter*
    {
        // A processor that is not a hosted instance yields null here, which equals no parameter,
        // so nothing is skipped.
        if (auto* instance = dynamic_cast<juce::AudioPluginInstance*>(&processor))
            return instance->getBypassParameter();
        return nullptr;
    }();

    for (auto* parameter : processor.getParameters())
    {
        if (parameter == hostBypass)
            continue;

        if (parameter->getName(256) == idOrName)
            return parameter;

        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
        {
            const auto id = hosted->getParameterID();
            // The separator must precede the suffix: "mix" matches an ID ending in ":mix" or
            // "#mix", but not one ending in "premix".
            if (id == idOrName || id.endsWith(":" + idOrName) || id.endsWith("#" + idOrName) ||
                id.endsWith("/" + idOrName))
                return parameter;
        }
    }

    return nullptr;
}

bool setPlainValue(juce::AudioProcessor& processor, const juce::String& idOrName, float value,
                   float rangeMinimum, float rangeMaximum)
{
    auto* parameter = findParameter(processor, idOrName);
    // An empty or reversed range is refused here, which also keeps the division below away from
    // zero.
    if (parameter == nullptr || rangeMaximum <= rangeMinimum)
        return false;

    // Linear mapping, clamped at both ends: −12 in a range of −24 to 24 gives 12 / 48 = 0.25, and
    // 30 gives 1.
    parameter->setValueNotifyingHost(
        juce::jlimit(0.0f, 1.0f, (value - rangeMinimum) / (rangeMaximum - rangeMinimum)));
    return true;
}

bool setMainLayout(juce::AudioProcessor& processor, const juce::AudioChannelSet& channels)
{
    // Starts from the current layout so that sidechain or other extra buses keep their channels.
    auto layout = processor.getBusesLayout();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    layout.inputBuses.getReference(0) = channels;
    layout.outputBuses.getReference(0) = channels;
    return processor.setBusesLayout(layout);
}

void pumpMessages(int milliseconds)
{
    // Must run on the message thread, which owns the dispatch loop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

juce::MemoryBlock getState(juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}

void setState(juce::AudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation(state.getData(), (int)state.getSize());
}
} // namespace PluginHostHarness
