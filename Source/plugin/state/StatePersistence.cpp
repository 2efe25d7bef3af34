#include "base/Utf8Check.h"
#include "base/XmlNestingCheck.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

using namespace zoro;

namespace
{
constexpr const char* kPresetIndexKey = "factoryPresetIndex";

// Our own blocks nest two levels (the tree and its PARAM children); anything deeper than this is
// foreign, and far deeper is hostile (the parser recurses once per level).
constexpr int kMaxStateNesting = 32;

// "VC2!" read as a little-endian 32-bit number: the framework's binary XML wrapper.
constexpr juce::uint32 kBinaryXmlMagic = 0x21324356;

juce::Identifier midiCcKey(int knobIndex)
{
    return juce::String("midiCC_") + kParameters[(size_t)knobIndex].id;
}

// A decimal number as stored by the framework ("-2.2", "30.0", "1e-05"), with surrounding spaces
// allowed. Anything else ("", "abc", "12abc", "nan", "inf", "0x10") is not a number.
bool isDecimalNumber(const juce::String& text)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();

    if (*p == '+' || *p == '-')
        ++p;

    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        ++digits;

    if (*p == '.')
        for (++p; *p >= '0' && *p <= '9'; ++p)
            ++digits;

    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;

        if (!(*p >= '0' && *p <= '9'))
            return false;

        while (*p >= '0' && *p <= '9')
            ++p;
    }

    return p.isEmpty();
}

// A stored integer, converted as the framework converts it (towards zero) and limited to
// -1..highest, where any negative number means "none". A value that is not a number counts as absent
// (-1) rather than as the framework's 0 (controller 0, preset 0), and a huge one is limited instead
// of wrapping round.
int readStoredIndex(const juce::ValueTree& tree, const juce::Identifier& key, int highest)
{
    const auto* property = tree.getPropertyPointer(key);
    if (property == nullptr || !isDecimalNumber(property->toString()))
        return -1;

    const double value = std::trunc(property->toString().getDoubleValue());
    if (value < 0.0)
        return -1;

    return value >= (double)highest ? highest : (int)value;
}

// A parameter whose stored value is not a finite number takes its default, as if it had no PARAM
// child: NaN or infinity would pass the range limits and reach the signal chain. The framework binds
// every child of the root by its "id", whatever the child's type, so every child is checked.
void replaceUnusableParameterValues(juce::ValueTree& tree)
{
    static const juce::Identifier idKey("id");
    static const juce::Identifier valueKey("value");

    for (auto child : tree)
    {
        const auto* value = child.getPropertyPointer(valueKey);
        if (value == nullptr)
            continue;

        const auto id = child.getProperty(idKey).toString();
        for (const auto& spec : kParameters)
        {
            if (id != spec.id)
                continue;

            const auto text = value->toString();
            if (!isDecimalNumber(text) ||
                !(std::abs(text.getDoubleValue()) <= std::numeric_limits<float>::max()))
                child.setProperty(valueKey, spec.defaultValue, nullptr);

            break;
        }
    }
}

// A restore binds each parameter to the last child of the root whose "id" names it (the framework walks
// the children in order, each binding over the one before), but a save writes the value into the first
// such child, which then takes the binding over: with more than one, a saved block does not restore to
// itself. Only the last is kept, the one a restore has always taken its value from. Children that name
// no parameter are foreign and stay.
void removeParameterChildrenBoundToNothing(juce::ValueTree& tree)
{
    static const juce::Identifier idKey("id");

    std::array<bool, kParameters.size()> seen{};
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto id = tree.getChild(i).getProperty(idKey).toString();
        const auto spec = std::find_if(kParameters.begin(), kParameters.end(),
                                       [&id](const auto& parameter) { return id == parameter.id; });
        if (spec != kParameters.end() && std::exchange(seen[(size_t)(spec - kParameters.begin())], true))
            tree.removeChild(i, nullptr);
    }
}

// A value tree has nothing for text between elements, nor a name for an attribute called just
// "base64:" (the framework's prefix for binary values): the conversion to a tree would drop the text
// anyway and assert on both. The depth of the recursion is limited by the nesting check.
void removeWhatTreesCannotHold(juce::XmlElement& element)
{
    element.deleteAllTextElements();
    element.removeAttribute("base64:");

    for (auto* child : element.getChildIterator())
        removeWhatTreesCannotHold(*child);
}

// The XML text of a binary XML block, or an empty string when the block is not one or its text is
// not valid UTF-8: the parser steps over a character's continuation bytes without looking at them, so
// a truncated character would take it past the end of the text.
juce::String readBinaryXmlText(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return {};

    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != kBinaryXmlMagic)
        return {};

    const auto length = (juce::int32)juce::ByteOrder::littleEndianInt(bytes + 4);
    if (length < 1)
        return {};

    // The text ends at the first zero byte, as the framework reads it.
    const auto* text = bytes + 8;
    const auto* end = std::find(text, text + std::min(length, sizeInBytes - 8), '\0');
    const auto textBytes = (int)(end - text);
    if (!isWellFormedUtf8(text, (size_t)textBytes))
        return {};

    // Overlong forms pass that check but come back in their short form, so such a block would not
    // save as it was restored: only text that is its own UTF-8 is read.
    const juce::String decoded{juce::CharPointer_UTF8(text), juce::CharPointer_UTF8(end)};
    if (decoded.getNumBytesAsUTF8() != (size_t)textBytes ||
        std::memcmp(decoded.toRawUTF8(), text, (size_t)textBytes) != 0)
        return {};

    return decoded;
}
} // namespace

void ZororevaVevuAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();

    // The copy carries only the values that changed since the tree last saw them; a value that a
    // restore left as it was would keep whatever text the restored block held for it (or none).
    // Writing every current value makes a saved block complete and the same for the same settings.
    for (auto* parameter : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
        {
            auto child = state.getChildWithProperty("id", ranged->paramID);
            if (child.isValid())
                child.setProperty("value", ranged->convertFrom0to1(ranged->getValue()), nullptr);
        }
    }

    for (int knob = 0; knob < kNumKnobs; ++knob)
        state.setProperty(midiCcKey(knob), midiCcAssignments[(size_t)knob].load(), nullptr);

    state.setProperty(kPresetIndexKey, factoryPresetIndex.load(), nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void ZororevaVevuAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto text = readBinaryXmlText(data, sizeInBytes);
    if (text.isEmpty() || measureXmlNesting(text, kMaxStateNesting) < 0)
        return;

    const auto xml = juce::parseXML(text);
    if (xml == nullptr)
        return;

    removeWhatTreesCannotHold(*xml);
    auto tree = juce::ValueTree::fromXml(*xml);
    if (!tree.isValid())
        return;

    removeParameterChildrenBoundToNothing(tree);
    replaceUnusableParameterValues(tree);
    apvts.replaceState(tree);

    for (int knob = 0; knob < kNumKnobs; ++knob)
        midiCcAssignments[(size_t)knob].store(readStoredIndex(tree, midiCcKey(knob), 127));

    midiLearnTarget.store(-1);

    // After the parameters: their restore marks the settings custom through parameterChanged.
    factoryPresetIndex.store(readStoredIndex(tree, kPresetIndexKey, kNumFactoryPresets - 1));
}
