/*
 * Reads or replaces one parameter value in the state block stored in a settings file. Both public
 * functions load the file, let readState decode the Base64 text and the binary block into an XML
 * tree, and look the parameter up with findParameter. Writing then runs the same steps backwards
 * and saves. The element found belongs to the tree, so the tree has to outlive it.
 */
#include "StandaloneSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr const char* kStateKey = "filterState";

juce::PropertiesFile::Options settingsFormat()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

std::unique_ptr<juce::XmlElement> readState(const juce::PropertiesFile& settings, juce::String& error)
{
    juce::MemoryBlock block;
    // A missing key and undecodable text end in the same message.
    if (!settings.containsKey(kStateKey) || !block.fromBase64Encoding(settings.getValue(kStateKey)))
    {
        error = "the settings hold no \"" + juce::String(kStateKey) + "\"";
        return nullptr;
    }

    auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int)block.getSize());
    if (xml == nullptr)
        error = "\"" + juce::String(kStateKey) + "\" is not a state block";
    return xml;
}

juce::XmlElement* findParameter(juce::XmlElement& state, const juce::String& id, juce::String& error)
{
    // Searches only the direct children of the root.
    auto* parameter = state.getChildByAttribute("id", id);
    if (parameter == nullptr)
        error = "the saved state has no parameter \"" + id + "\"";
    return parameter;
}
} // namespace

namespace StandaloneSettings
{
std::optional<float> readParameter(const juce::File& settingsFile, const juce::String& id,
                                   juce::String& error)
{
    const juce::PropertiesFile settings(settingsFile, settingsFormat());
    auto state = readState(settings, error);
    if (state == nullptr)
        return std::nullopt;

    auto* parameter = findParameter(*state, id, error);
    if (parameter == nullptr)
        return std::nullopt;
    // An element without the attribute reads as 0.
    return (float)parameter->getDoubleAttribute("value");
}

bool writeParameter(const juce::File& settingsFile, const juce::String& id, float value, juce::String& error)
{
    juce::PropertiesFile settings(settingsFile, settingsFormat());
    auto state = readState(settings, error);
    if (state == nullptr)
        return false;

    auto* parameter = findParameter(*state, id, error);
    if (parameter == nullptr)
        return false;
    // Changes the tree in memory; the file follows only after re-encoding, setValue and save.
    parameter->setAttribute("value", value);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*state, block);
    settings.setValue(kStateKey, block.toBase64Encoding());
    // Saving here rather than leaving it to the destructor lets a failed write reach the caller.
    if (!settings.save())
    {
        error = "cannot write " + settingsFile.getFullPathName();
        return false;
    }
    return true;
}
} // namespace StandaloneSettings
