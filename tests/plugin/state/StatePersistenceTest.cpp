// The saved state block: its layout, round trips, what a restore takes from foreign or odd blocks,
// and the blocks it refuses.
#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"

#include "StateBlock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

using namespace zoro;

namespace
{
// Bytes exactly as a host would receive them. Several tests compare two such blocks whole, so a
// difference in attribute order or number formatting fails them as surely as a wrong value.
juce::MemoryBlock saveState(ZororevaVevuAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

void restore(ZororevaVevuAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation(block.getData(), (int)block.getSize());
}

// For text that is valid UTF-8. The truncated and invalid byte cases call wrapInStateBlock
// directly, so that their raw bytes reach the block without passing through juce::String.
juce::MemoryBlock wrapText(const juce::String& text)
{
    return test::wrapInStateBlock(text.toStdString());
}

// Decodes with JUCE's own reader rather than the processor's restore, so a saved block is judged
// independently of the code that loads it. The result is null when the block holds no readable
// XML.
std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), (int)block.getSize());
}

// Reads the value in the parameter's own units, not 0 to 1. The id must name an existing
// parameter, as the pointer is used unchecked.
float valueOf(ZororevaVevuAudioProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue(id)->load();
}

// The value goes to 0..1 and back on its way in, so it can return with a small rounding error.
void setValue(ZororevaVevuAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// Writes the bindings straight into the slots without going through a learn. The position in the
// array is the knob index, and -1 means unbound.
void setSlots(ZororevaVevuAudioProcessor& processor, const std::array<int, kNumKnobs>& slots)
{
    for (size_t i = 0; i < slots.size(); ++i)
        processor.midiCcAssignments[i].store(slots[i]);
}

// A processor away from every default: preset 6 in force, bypass on, controllers bound, a learn armed.
void makeEdited(ZororevaVevuAudioProcessor& processor)
{
    processor.loadFactoryPreset(6);
    // Set after the preset is loaded. UnreadableBlocksChangeNothing later expects preset index 6,
    // so changing bypass must not take the preset out of force.
    setValue(processor, "bypass", 1.0f);
    setSlots(processor, {3, -1, 9, -1, -1, 127});
    processor.midiLearnTarget.store(2);
}

// Everything a restore may change: the saved block covers parameters, slots and preset index.
struct Snapshot
{
    juce::MemoryBlock block;
    // Held beside the block because a learn in progress is not saved: two processors can write
    // equal blocks while only one of them is waiting for a controller.
    int learnTarget;

    bool operator==(const Snapshot& other) const
    {
        return block == other.block && learnTarget == other.learnTarget;
    }
};

Snapshot snapshotOf(ZororevaVevuAudioProcessor& processor)
{
    return {saveState(processor), processor.midiLearnTarget.load()};
}

TEST(StateBlock, FreshInstanceWritesTheWrapperAndSevenUnsetAttributesInOrder)
{
    ZororevaVevuAudioProcessor processor;
    // Whatever the block held before is replaced, not appended to.
    juce::MemoryBlock block(10000, true);
    processor.getStateInformation(block);

    // Must hold before the subtractions below: the size is unsigned, so taking 9 from a smaller
    // one would wrap to a huge length.
    ASSERT_GT(block.getSize(), 9u);
    const auto* bytes = static_cast<const char*>(block.getData());
    EXPECT_EQ(juce::String(bytes, 4), "VC2!");
    // The 9 bytes outside the text are the four-byte tag, the four-byte little-endian length and
    // the closing zero. The stored length counts the text alone.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    const juce::String text(bytes + 8, block.getSize() - 9);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_FALSE(text.containsChar('\n'));

    const auto xml = xmlOf(block);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "PARAMETERS");
    const char* expectedAttributes[] = {"midiCC_inputGain",  "midiCC_compress",   "midiCC_punch",
                                        "midiCC_crush",      "midiCC_outputGain", "midiCC_mix",
                                        "factoryPresetIndex"};
    ASSERT_EQ(xml->getNumAttributes(), 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(xml->getAttributeName(i), expectedAttributes[i]);
        EXPECT_EQ(xml->getAttributeValue(i), "-1");
    }

    EXPECT_EQ(xml->getNumChildElements(), numParameters);
    for (const auto& spec : kParameters)
    {
        const auto* child = xml->getChildByAttribute("id", spec.id);
        ASSERT_NE(child, nullptr) << spec.id;
        EXPECT_EQ(child->getTagName(), "PARAM");
        // Exact comparison: each default has to survive being written as decimal text and read
        // back as a float.
        EXPECT_EQ((float)child->getDoubleAttribute("value"), spec.defaultValue) << spec.id;
    }
}

// Compares bytes as well as values, so a restore that loaded every setting but reordered
// attributes or children would still fail.
TEST(StateBlock, RestoringIntoAFreshInstanceGivesBackTheSameBytes)
{
    // A fixed seed makes the random rounds repeat from run to run, so a round number in a failure
    // message can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);

    // Fresh, every factory preset, and random settings with random bindings.
    for (int round = -1; round < kNumFactoryPresets + 8; ++round)
    {
        // Both processors are new in each round, so no setting or binding from one round can hide
        // a loss in the next.
        ZororevaVevuAudioProcessor original;
        if (round >= 0 && round < kNumFactoryPresets)
            original.loadFactoryPreset(round);
        else if (round >= kNumFactoryPresets)
        {
            // setValueNotifyingHost takes normalised values, so one 0..1 distribution serves every
            // parameter whatever its own range.
            for (auto* parameter : original.getParameters())
                parameter->setValueNotifyingHost(anyValue(random));
            for (auto& slot : original.midiCcAssignments)
                slot.store(std::uniform_int_distribution<int>(-1, 127)(random));
        }

        const auto block = saveState(original);
        ZororevaVevuAudioProcessor restored;
        restore(restored, block);

        EXPECT_EQ(saveState(restored), block) << "round " << round << "\n" << xmlOf(block)->toString();
        // No tolerance here, unlike the checks against typed-in numbers: the saved text must carry
        // enough digits to give back the same float.
        for (const auto& spec : kParameters)
            EXPECT_EQ(valueOf(restored, spec.id), valueOf(original, spec.id)) << spec.id;
        for (size_t i = 0; i < (size_t)kNumKnobs; ++i)
            EXPECT_EQ(restored.midiCcAssignments[i].load(), original.midiCcAssignments[i].load());
        EXPECT_EQ(restored.factoryPresetIndex.load(), original.factoryPresetIndex.load());
    }
}

TEST(StateBlock, PresetIndexSurvivesTheParameterChangesOfARestore)
{
    ZororevaVevuAudioProcessor original;
    original.loadFactoryPreset(4);
    const auto block = saveState(original);

    ZororevaVevuAudioProcessor other;
    // Moves compress and mix away from preset 4, so the restore really changes them (3 to 54, 20
    // to 100). Index 4 must still be in force once those changes have been applied.
    setValue(other, "compress", 3.0f);
    setValue(other, "mix", 20.0f);
    restore(other, block);

    EXPECT_EQ(other.factoryPresetIndex.load(), 4);
    EXPECT_NEAR(valueOf(other, "compress"), 54.0f, 1e-4f);
    EXPECT_NEAR(valueOf(other, "mix"), 100.0f, 1e-4f);
}

// The block carries nothing about learning, so even one from a fresh instance must reset the armed
// target from 3 to -1.
TEST(StateBlock, RestoreCancelsALearnInProgress)
{
    ZororevaVevuAudioProcessor original;
    const auto block = saveState(original);

    ZororevaVevuAudioProcessor processor;
    processor.midiLearnTarget.store(3);
    restore(processor, block);
    EXPECT_EQ(processor.midiLearnTarget.load(), -1);
}

TEST(StateBlock, UnreadableBlocksChangeNothing)
{
    // The good block comes from a fresh instance, with no bindings and preset index -1. Had a
    // damaged copy been accepted, it would visibly overwrite the edited processor.
    ZororevaVevuAudioProcessor source;
    const auto good = saveState(source);

    auto withByte = [&good](size_t offset, char value)
    {
        auto block = good;
        static_cast<char*>(block.getData())[offset] = value;
        return block;
    };
    // Patches the length field at offset 4 and leaves the text whole, so the length is the only
    // reason for refusal.
    auto withLength = [&good](juce::int32 length)
    {
        auto block = good;
        std::memcpy(static_cast<char*>(block.getData()) + 4, &length, 4);
        return block;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };

    // The handwritten cases that carry midiCC_mix ask for controller 4, while makeEdited binds 127
    // there. A restore that applied the root's attributes before finding the error further on
    // would therefore show in the snapshot.
    const Case cases[] = {
        {"empty", juce::MemoryBlock()},
        {"eight bytes", juce::MemoryBlock(good.getData(), 8)},
        {"wrong first byte", withByte(0, 'W')},
        {"length zero", withLength(0)},
        {"length negative", withLength(-5)},
        {"zero byte where the text starts", withByte(8, 0)},
        {"cut in half", juce::MemoryBlock(good.getData(), good.getSize() / 2)},
        {"not XML", wrapText("this is not XML")},
        {"unclosed root", wrapText("<PARAMETERS midiCC_mix=\"4\">")},
        {"mismatched quotes", wrapText("<PARAMETERS midiCC_mix=\"4/>")},
        {"instruction before text", wrapText("<PARAMETERS midiCC_mix=\"4\"><?x?>text</PARAMETERS>")},
        {"name XML does not allow", wrapText("<PARAMETERS midiCC_mix=\"4\"><1bad/></PARAMETERS>")},
        {"truncated character", test::wrapInStateBlock("<PARAMETERS midiCC_mix=\"4\" a=\"\xe2\x82")},
        {"invalid byte", test::wrapInStateBlock("<PARAMETERS midiCC_mix=\"4\" a=\"\xff\"/>")},
        {"document type",
         wrapText("<!DOCTYPE x [<!ENTITY e \"<a/>\">]><PARAMETERS midiCC_mix=\"4\">&e;</PARAMETERS>")},
    };

    for (const auto& c : cases)
    {
        ZororevaVevuAudioProcessor processor;
        makeEdited(processor);
        const auto before = snapshotOf(processor);

        restore(processor, c.block);

        EXPECT_TRUE(snapshotOf(processor) == before) << c.name;
        // Checked apart from the snapshot because equality alone would also hold if makeEdited had
        // already lost the preset before the restore.
        EXPECT_EQ(processor.factoryPresetIndex.load(), 6) << c.name;
    }

    ZororevaVevuAudioProcessor processor;
    makeEdited(processor);
    const auto before = snapshotOf(processor);
    // Calls the processor directly, since a MemoryBlock cannot pair a null pointer with a size.
    // The pointer has to be rejected although the size of 100 looks plausible.
    processor.setStateInformation(nullptr, 100);
    EXPECT_TRUE(snapshotOf(processor) == before);
}

// Only the length lies here; the text is complete. That separates it from the block cut in half,
// whose text breaks off and which is refused.
TEST(StateBlock, LengthBeyondTheDataIsCutToTheData)
{
    ZororevaVevuAudioProcessor original;
    original.loadFactoryPreset(9);
    auto block = saveState(original);
    // The largest positive 32-bit value: adding even the header size to it would overflow, so the
    // length has to be limited by the bytes present.
    const juce::int32 huge = 0x7fffffff;
    std::memcpy(static_cast<char*>(block.getData()) + 4, &huge, 4);

    ZororevaVevuAudioProcessor restored;
    restore(restored, block);
    EXPECT_EQ(restored.factoryPresetIndex.load(), 9);
    EXPECT_NEAR(valueOf(restored, "compress"), 52.0f, 1e-4f);
}

// One text is stored as both the mix binding and the preset index. The two have different upper
// limits, 127 and 13, hence two expected results.
struct StoredIndexCase
{
    const char* text; // attribute text, or nullptr for an absent attribute
    int expectedSlot;
    int expectedPreset;

    // GoogleTest finds this by argument lookup and uses it to describe the parameter. The null
    // check matters because streaming a null char pointer is undefined.
    friend void PrintTo(const StoredIndexCase& testCase, std::ostream* out)
    {
        if (testCase.text == nullptr)
            *out << "absent";
        else
            *out << '"' << testCase.text << '"';
    }
};

class StoredIndices : public ::testing::TestWithParam<StoredIndexCase>
{
};

TEST_P(StoredIndices, AreLimitedOrCountAsAbsent)
{
    const auto& c = GetParam();
    juce::XmlElement root("PARAMETERS");
    if (c.text != nullptr)
    {
        root.setAttribute("midiCC_mix", c.text);
        root.setAttribute("factoryPresetIndex", c.text);
    }

    ZororevaVevuAudioProcessor processor;
    // Starting from preset 6 with the input gain bound to 3 means that an expected -1 can only
    // come from the restore.
    makeEdited(processor);
    restore(processor, wrapText(root.toString()));

    EXPECT_EQ(processor.midiCcAssignments[mixIndex].load(), c.expectedSlot);
    EXPECT_EQ(processor.factoryPresetIndex.load(), c.expectedPreset);
    EXPECT_EQ(processor.midiCcAssignments[inputGainIndex].load(), -1) << "absent attribute";
}

// Numbers are cut toward zero, then limited: 5.7 gives 5, -0.5 gives 0, and 20 stays 20 as a
// controller but becomes 13 as a preset. 4294967297 is 2^32 + 1, which would wrap to 1 in 32 bits,
// yet must reach the upper limit. Surrounding spaces are accepted, but trailing letters make the
// whole text count as absent.
INSTANTIATE_TEST_SUITE_P(Attributes, StoredIndices,
                         ::testing::Values(StoredIndexCase{"5", 5, 5}, StoredIndexCase{"300", 127, 13},
                                           StoredIndexCase{"20", 20, 13}, StoredIndexCase{"-7", -1, -1},
                                           StoredIndexCase{"0", 0, 0}, StoredIndexCase{" 12 ", 12, 12},
                                           StoredIndexCase{"5.7", 5, 5}, StoredIndexCase{"-0.5", 0, 0},
                                           StoredIndexCase{"4294967297", 127, 13},
                                           StoredIndexCase{"-2147483648", -1, -1},
                                           StoredIndexCase{"abc", -1, -1}, StoredIndexCase{"12abc", -1, -1},
                                           StoredIndexCase{"", -1, -1}, StoredIndexCase{"nan", -1, -1},
                                           StoredIndexCase{nullptr, -1, -1}));

// The root's tag name is not checked, and an unknown id does no harm. Whatever the block leaves
// out goes to its default rather than keeping the edited value, bypass included.
TEST(StateBlock, ForeignTreeIsTakenAndMissingPartsReturnToDefaults)
{
    ZororevaVevuAudioProcessor processor;
    makeEdited(processor);

    const auto block = wrapText("<SOMETHING_ELSE midiCC_punch=\"64\"><PARAM id=\"compress\" value=\"77\"/>"
                                "<PARAM id=\"unknown\" value=\"1\"/></SOMETHING_ELSE>");
    restore(processor, block);

    EXPECT_NEAR(valueOf(processor, "compress"), 77.0f, 1e-4f);
    for (const auto& spec : kParameters)
    {
        if (juce::String(spec.id) != "compress")
        {
            EXPECT_EQ(valueOf(processor, spec.id), spec.defaultValue) << spec.id;
        }
    }

    // Only punch, slot 2, is named. Its edited binding 9 becomes 64, and the bindings 3 and 127 in
    // the slots not mentioned are cleared.
    const std::array<int, kNumKnobs> expectedSlots{-1, -1, 64, -1, -1, -1};
    for (size_t i = 0; i < expectedSlots.size(); ++i)
        EXPECT_EQ(processor.midiCcAssignments[i].load(), expectedSlots[i]);
    EXPECT_EQ(processor.factoryPresetIndex.load(), -1);
}

TEST(StateBlock, ForeignAttributesAndChildrenSurviveARestoreAndSave)
{
    ZororevaVevuAudioProcessor source;
    auto xml = xmlOf(saveState(source));
    xml->setAttribute("hostNote", "kept");
    auto* extra = xml->createNewChildElement("EXTRA");
    extra->setAttribute("a", "1");
    extra->createNewChildElement("INNER")->setAttribute("b", "2");

    ZororevaVevuAudioProcessor processor;
    restore(processor, wrapText(xml->toString(juce::XmlElement::TextFormat().singleLine())));

    const auto saved = xmlOf(saveState(processor));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->getStringAttribute("hostNote"), "kept");
    const auto* savedExtra = saved->getChildByName("EXTRA");
    ASSERT_NE(savedExtra, nullptr);
    EXPECT_EQ(savedExtra->getStringAttribute("a"), "1");
    ASSERT_NE(savedExtra->getChildByName("INNER"), nullptr);
    EXPECT_EQ(savedExtra->getChildByName("INNER")->getStringAttribute("b"), "2");
    // Indices 0 to 6 belong to the processor's own attributes, so the foreign one follows them at
    // 7.
    EXPECT_EQ(saved->getAttributeName(7), "hostNote") << "kept in the order it was read";
}

TEST(StateBlock, EarlierChildrenNamingTheSameParameterAreDroppedSoASavedBlockRestoresToItself)
{
    // Ids decide the binding, not tags. Of the seven children, the first ones for compress,
    // autoMakeup and punch are superseded by later ones. The misspelt "valu" leaves autoMakeup's
    // last child without a value, and PARARAM still binds to punch.
    const auto block = wrapText("<PARAMETERS><PARAM id=\"compress\" value=\"77\"/><PARAM/>"
                                "<PARAM id=\"autoMakeup\" value=\"0\"/><PARAM id=\"punch\" value=\"24\"/>"
                                "<PARAM id=\"compress\" value=\"12\"/><PARAM id=\"autoMakeup\" valu=\"0\"/>"
                                "<PARARAM id=\"punch\" value=\"90\"/></PARAMETERS>");
    ZororevaVevuAudioProcessor processor;
    restore(processor, block);

    EXPECT_NEAR(valueOf(processor, "compress"), 12.0f, 1e-4f) << "the last child is the one bound";
    EXPECT_NEAR(valueOf(processor, "punch"), 90.0f, 1e-4f);
    EXPECT_EQ(valueOf(processor, "autoMakeup"), 1.0f) << "a child without a value gives the default";

    const auto saved = saveState(processor);
    const auto xml = xmlOf(saved);
    ASSERT_NE(xml, nullptr);
    for (const auto& spec : kParameters)
    {
        int children = 0;
        for (const auto* child : xml->getChildIterator())
            children += child->getStringAttribute("id") == spec.id ? 1 : 0;
        EXPECT_EQ(children, 1) << spec.id;
    }
    EXPECT_NE(xml->getChildByName("PARARAM"), nullptr) << "the child bound to punch stays as it was";
    // One child for each parameter, PARARAM serving for punch, plus the PARAM without an id, which
    // names no parameter and is therefore not a duplicate.
    EXPECT_EQ(xml->getNumChildElements(), (int)kParameters.size() + 1) << "the foreign child stays";

    ZororevaVevuAudioProcessor reloaded;
    restore(reloaded, saved);
    EXPECT_EQ(saveState(reloaded), saved);
}

class UnusableValues : public ::testing::TestWithParam<const char*>
{
};

// 1e999 overflows a double, while -3.5e39 fits a double but not a float. "0x10" must be read
// neither as 16 nor as the 0 before the x. All of them count as no value instead of being limited
// to the range.
TEST_P(UnusableValues, GiveTheParameterItsDefault)
{
    ZororevaVevuAudioProcessor processor;
    processor.loadFactoryPreset(1);

    juce::String text = "<PARAMETERS>";
    for (const auto& spec : kParameters)
        text << "<PARAM id=\"" << spec.id << "\" value=\"" << GetParam() << "\"/>";
    text << "</PARAMETERS>";
    restore(processor, wrapText(text));

    for (const auto& spec : kParameters)
        EXPECT_EQ(valueOf(processor, spec.id), spec.defaultValue) << spec.id << " from " << GetParam();

    // The chain never sees them: a block of audio comes out finite.
    processor.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    for (int i = 0; i < 256; ++i)
        buffer.setSample(i % 2, i, std::sin((float)i * 0.1f));
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(channel, i)));

    // What is saved afterwards is a number again.
    const auto saved = xmlOf(saveState(processor));
    // 100 is the default of mix, so the unusable text has been replaced in the saved tree as well
    // as in the live parameter.
    EXPECT_EQ(saved->getChildByAttribute("id", "mix")->getDoubleAttribute("value"), 100.0);
}

INSTANTIATE_TEST_SUITE_P(Texts, UnusableValues,
                         ::testing::Values("nan", "NaN", "inf", "-inf", "1e999", "-3.5e39", "abc", "",
                                           "0x10"));

// A juce::ValueTree holds properties and child trees but no loose text. JUCE marks binary
// properties with the prefix "base64:", so with nothing after the colon no property name is left.
// Neither oddity may cost the rest of the block.
TEST(StateBlock, TextBetweenElementsAndNamelessBinaryAttributesAreDropped)
{
    ZororevaVevuAudioProcessor processor;
    restore(processor, wrapText("<PARAMETERS midiCC_mix=\"3\" base64:=\"\" note=\"kept\">text"
                                "<PARAM id=\"compress\" value=\"60\">inner</PARAM> more</PARAMETERS>"));

    EXPECT_EQ(processor.midiCcAssignments[mixIndex].load(), 3);
    EXPECT_NEAR(valueOf(processor, "compress"), 60.0f, 1e-4f);
    const auto saved = xmlOf(saveState(processor));
    EXPECT_EQ(saved->getStringAttribute("note"), "kept");
    EXPECT_FALSE(saved->hasAttribute("base64:"));
}

TEST(StateBlock, ValuesOutsideTheRangeAreLimited)
{
    ZororevaVevuAudioProcessor processor;
    // 1e30 is still a finite float, so it is limited to the top of the range, 24, where an
    // infinite value would give the default. The spaces around 2.5 are ignored.
    restore(
        processor,
        wrapText("<PARAMETERS><PARAM id=\"inputGain\" value=\"1e30\"/>"
                 "<PARAM id=\"mix\" value=\"-400\"/><PARAM id=\"autoTrim\" value=\" 2.5 \"/></PARAMETERS>"));

    EXPECT_EQ(valueOf(processor, "inputGain"), 24.0f);
    EXPECT_EQ(valueOf(processor, "mix"), 0.0f);
    EXPECT_NEAR(valueOf(processor, "autoTrim"), 2.5f, 1e-4f);
}

// The root counts as level 1, so the loops add levels - 1 nested elements: 32 gives the root and
// 31 inside it. Every element is closed, which leaves depth as the only possible ground for
// refusal.
juce::String nestedText(int levels)
{
    std::string text = "<PARAMETERS midiCC_mix=\"5\"><PARAM id=\"compress\" value=\"90\"/>";
    for (int i = 1; i < levels; ++i)
        text += "<a>";
    for (int i = 1; i < levels; ++i)
        text += "</a>";
    return juce::String(text + "</PARAMETERS>");
}

TEST(StateBlock, NestingDeeperThanAnyStateIsRefusedAndShallowForeignNestingTaken)
{
    {
        ZororevaVevuAudioProcessor processor;
        makeEdited(processor);
        const auto before = snapshotOf(processor);

        // A million levels: the nesting check refuses it before any recursive parsing starts.
        restore(processor, wrapText(nestedText(1000000)));
        EXPECT_TRUE(snapshotOf(processor) == before);

        // 33 levels is one past the limit and 32, below, is the deepest accepted, so the two calls
        // pin the boundary from both sides.
        restore(processor, wrapText(nestedText(33)));
        EXPECT_TRUE(snapshotOf(processor) == before);
    }

    ZororevaVevuAudioProcessor processor;
    restore(processor, wrapText(nestedText(32)));
    EXPECT_EQ(processor.midiCcAssignments[mixIndex].load(), 5);
    EXPECT_NEAR(valueOf(processor, "compress"), 90.0f, 1e-4f);
}
} // namespace
