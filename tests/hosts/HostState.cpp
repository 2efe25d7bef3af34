/*
 * Finds the processor's saved block inside a VST3 or LV2 host state, decodes it to XML, and puts a
 * changed block back in the same place. Reading and writing locate the block the same way: by a
 * child element of the XML document for VST3, and by the quoted string after a property name for
 * every other format. A block that cannot be found gives null or an empty result, so callers test
 * for that before use.
 */
#include "HostState.h"

namespace HostState
{
namespace
{
constexpr const char* kVst3ComponentTag = "IComponent";
constexpr const char* kLv2StateProperty = ":StateString>";

// The position of the Base64 text of the block in an LV2 host state, as [start, end).
juce::Range<int> findLv2Block(const juce::String& turtle)
{
    // The wanted text is the first quoted string after the property. With the property at 0 in
    // :StateString> "abc" the quotes stand at 14 and 18, so the range is [15, 18). A missing
    // property or quote gives an empty range, as does an empty string, and the callers take both
    // as not found.
    const auto property = turtle.indexOf(kLv2StateProperty);
    if (property < 0)
        return {};

    const auto open = turtle.indexOfChar(property, '"');
    const auto close = open < 0 ? -1 : turtle.indexOfChar(open + 1, '"');
    return close < 0 ? juce::Range<int>() : juce::Range<int>(open + 1, close);
}

juce::MemoryBlock blockFromXml(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}
} // namespace

std::unique_ptr<juce::XmlElement> readProcessorXml(const juce::String& format,
                                                   const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock block;

    if (format == "VST3")
    {
        auto document = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int)hostState.getSize());
        auto* component = document != nullptr ? document->getChildByName(kVst3ComponentTag) : nullptr;
        if (component == nullptr || !block.fromBase64Encoding(component->getAllSubText()))
            return nullptr;
    }
    else
    {
        const auto turtle = hostState.toString();
        const auto range = findLv2Block(turtle);
        if (range.isEmpty() || !block.fromBase64Encoding(turtle.substring(range.getStart(), range.getEnd())))
            return nullptr;
    }

    // The block's own length field ends it; the VST3 wrapper's private data that follows is skipped.
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), (int)block.getSize());
}

juce::MemoryBlock withProcessorXml(const juce::String& format, const juce::MemoryBlock& hostState,
                                   const juce::XmlElement& processorXml)
{
    const auto encoded = blockFromXml(processorXml).toBase64Encoding();

    if (format == "VST3")
    {
        auto document = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int)hostState.getSize());
        auto* component = document != nullptr ? document->getChildByName(kVst3ComponentTag) : nullptr;
        if (component == nullptr)
            return {};

        // The old text has to go first, since reading joins all the text below the element.
        // Whatever followed the processor's block in that text goes with it.
        component->deleteAllTextElements();
        component->addTextElement(encoded);
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary(*document, result);
        return result;
    }

    const auto turtle = hostState.toString();
    const auto range = findLv2Block(turtle);
    if (range.isEmpty())
        return {};

    // Only the text between the quotes is exchanged, so the Turtle around it stays as the host
    // wrote it.
    const auto replaced = turtle.replaceSection(range.getStart(), range.getLength(), encoded);
    return juce::MemoryBlock(replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
}
float parameterValue(const juce::XmlElement& processorXml, const juce::String& id)
{
    // The first child with a matching id decides; later duplicates are not looked at.
    for (auto* child : processorXml.getChildWithTagNameIterator("PARAM"))
        if (child->getStringAttribute("id") == id)
            return (float)child->getDoubleAttribute("value");
    // NaN makes every "difference below a tolerance" test false, so a missing parameter fails a
    // comparison without a separate check.
    return std::numeric_limits<float>::quiet_NaN();
}
} // namespace HostState
