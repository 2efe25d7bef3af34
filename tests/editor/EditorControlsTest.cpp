/*
 * Checks the open editor against literal values: where its controls sit, which of them show, what
 * the preset box lists and selects, how far a knob travels, and what the tooltips say. The tests
 * reach each control through its component id, so the order of the id arrays matters as much as
 * the ids themselves. Parameters are read back through the processor, which shows whether a
 * gesture in the window arrived there, or whether merely opening the window changed anything.
 * Clicks and drags go in as mouse events rather than as calls on the controls.
 */
#include "EditorTestSupport.h"
#include "base/ComponentIds.h"
#include "plugin/FactoryPresets.h"

using namespace zoro;

namespace
{
using EditorTesting::EditorFixture;
using Rect = juce::Rectangle<int>;

class EditorControls : public EditorFixture
{
};

TEST_F(EditorControls, OpensAtTheFixedSizeWithEveryControlInPlace)
{
    // The origin is dropped because the editor's position on the desktop is not fixed; only the
    // size counts.
    EXPECT_EQ(editor->getBounds().withZeroOrigin(), Rect(0, 0, 890, 310));
    EXPECT_FALSE(editor->isResizable());

    EXPECT_EQ(child(ComponentIds::kSettingsButton).getBounds(), Rect(869, 10, 18, 18));
    EXPECT_EQ(child(ComponentIds::kPresetBox).getBounds(), Rect(341, 124, 208, 30));
    EXPECT_EQ(child(ComponentIds::kBypassLedButton).getBounds(), Rect(50, 225, 30, 30));
    EXPECT_EQ(child(ComponentIds::kPowerKnobButton).getBounds(), Rect(78, 214, 51, 51));

    // Knob index order: input, compress, punch, crush, output, mix.
    const std::array<Rect, kNumKnobs> knobs{{{631, 201, 100, 100},
                                             {147, 195, 112, 112},
                                             {261, 195, 112, 112},
                                             {375, 195, 112, 112},
                                             {718, 201, 100, 100},
                                             {489, 195, 112, 112}}};
    const std::array<const char*, kNumKnobs> captions{
        {"INPUT", "COMPRESS", "PUNCH", "CRUSH", "OUTPUT", "MIX"}};

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto id = ComponentIds::kKnobs[i];
        EXPECT_EQ(child(id).getBounds(), knobs[i]) << id;

        auto& caption = labelAfter(id);
        EXPECT_EQ(caption.getText(), captions[i]);
        // Captions share one top edge although the knobs do not. Input at (631, 201, 100, 100) has
        // its caption at (631, 195, 100, 16), 6 pixels above the knob, while the 112 pixel knobs
        // start level with theirs.
        EXPECT_EQ(caption.getBounds(), knobs[i].withY(195).withHeight(16)) << id;
        EXPECT_EQ(caption.getTooltip(), dynamic_cast<juce::Slider&>(child(id)).getTooltip()) << id;
    }
}

TEST_F(EditorControls, SettingsButtonSwapsTheVisibleControlsAndTheMeterStaysHidden)
{
    const auto frontIds = {ComponentIds::kPresetBox, ComponentIds::kBypassLedButton,
                           ComponentIds::kPowerKnobButton};

    // Checks both groups in both modes, so a control that is left visible fails just like one that
    // never appears. The settings button itself has to stay visible, as it is the only way back
    // used here.
    const auto expectMode = [&](bool settingsOpen)
    {
        EXPECT_TRUE(child(ComponentIds::kSettingsButton).isVisible());

        for (const auto* id : frontIds)
            EXPECT_EQ(child(id).isVisible(), !settingsOpen) << id;

        for (const auto* id : ComponentIds::kKnobs)
        {
            EXPECT_EQ(child(id).isVisible(), !settingsOpen) << id;
            EXPECT_EQ(labelAfter(id).isVisible(), !settingsOpen) << id;
        }

        for (const auto* id : ComponentIds::kMidiLearnButtons)
        {
            EXPECT_EQ(child(id).isVisible(), settingsOpen) << id;
            EXPECT_EQ(labelAfter(id).isVisible(), settingsOpen) << id;
        }

        // The meter must be a child of the editor and hidden, which tells a hidden meter from one
        // that was never added.
        EXPECT_EQ(meter().getParentComponent(), editor.get());
        EXPECT_FALSE(meter().isVisible());
    };

    expectMode(false);
    click(child(ComponentIds::kSettingsButton));
    expectMode(true);

    // Index 0 is the first learn row on the left and index 5 the last on the right, so these three
    // checks also pin the order in which the rows are filled.
    EXPECT_EQ(child(ComponentIds::kMidiLearnButtons[0]).getBounds(), Rect(182, 115, 60, 22));
    EXPECT_EQ(labelAfter(ComponentIds::kMidiLearnButtons[5]).getBounds(), Rect(262, 184, 130, 28));
    EXPECT_EQ(labelAfter(ComponentIds::kMidiLearnButtons[5]).getText(), "MIX");

    click(child(ComponentIds::kSettingsButton));
    expectMode(false);
}

TEST_F(EditorControls, PresetBoxListsCustomThenTheFactoryPresets)
{
    auto& box = dynamic_cast<juce::ComboBox&>(child(ComponentIds::kPresetBox));

    // Fatal on purpose: the loop below reads one item for each factory preset and needs the counts
    // to agree.
    ASSERT_EQ(box.getNumItems(), 1 + kNumFactoryPresets);
    EXPECT_EQ(box.getItemText(0), "CUSTOM PRESET");
    EXPECT_EQ(box.getItemId(0), 1);

    for (int n = 0; n < kNumFactoryPresets; ++n)
    {
        EXPECT_EQ(box.getItemText(n + 1), kFactoryPresets[static_cast<size_t>(n)].name);
        // Item ids start at 1, since a JUCE combo box uses 0 for no selection. The custom item
        // takes 1, so factory preset 0 is item 1 with id 2, and preset 13 is item 14 with id 15.
        EXPECT_EQ(box.getItemId(n + 1), n + 2);
    }
}

TEST_F(EditorControls, OpensOnTheCurrentPresetWithoutLoadingIt)
{
    struct Case
    {
        // The id is the index plus 2 in all cases, so -1, meaning no factory preset, falls on the
        // custom item's id 1.
        int factoryPresetIndex, selectedId;
    };

    for (const auto& c : {Case{-1, 1}, Case{0, 2}, Case{13, 15}})
    {
        // The index is stored while no editor is open, so the selection below can only come from
        // what the new editor reads when it opens.
        closeEditor();
        processor.factoryPresetIndex.store(c.factoryPresetIndex);
        openEditor();

        auto& box = dynamic_cast<juce::ComboBox&>(child(ComponentIds::kPresetBox));
        EXPECT_EQ(box.getSelectedId(), c.selectedId) << c.factoryPresetIndex;
        // Selecting the item during opening must not act like a user's choice, which would write
        // the index and load the preset.
        EXPECT_EQ(processor.factoryPresetIndex.load(), c.factoryPresetIndex);

        // The defaults, not the preset's settings.
        for (int i = 0; i < kNumPresetParameters; ++i)
        {
            // This relies on the preset parameters being the first kNumPresetParameters entries of
            // kParameters.
            const auto& parameter = kParameters[static_cast<size_t>(i)];
            EXPECT_FLOAT_EQ(parameterValue(parameter.id), parameter.defaultValue) << parameter.id;
        }
    }
}

TEST_F(EditorControls, DraggingAKnob140PixelsSweepsItsWholeRange)
{
    auto& knob = dynamic_cast<juce::Slider&>(child(ComponentIds::kKnobs[1]));
    // Starting from the bottom gives an upward drag the whole range to cover. The assertion after
    // it makes sure that the knob has followed the parameter.
    setParameterValue("compress", 0.0f);
    ASSERT_DOUBLE_EQ(knob.getValue(), 0.0);

    // From 1.1 pi to 2.9 pi is a sweep of 1.8 pi, or 324 degrees.
    EXPECT_FLOAT_EQ(static_cast<float>(knob.getRotaryParameters().startAngleRadians),
                    juce::MathConstants<float>::pi * 1.1f);
    EXPECT_FLOAT_EQ(static_cast<float>(knob.getRotaryParameters().endAngleRadians),
                    juce::MathConstants<float>::pi * 2.9f);

    // A click without movement leaves the value where it was.
    clickAt(knob.getBounds().getCentre().translated(30, 30));
    // The click landed 30 pixels right of and below the centre, so a knob that took its value from
    // the pointer's position would have moved.
    EXPECT_DOUBLE_EQ(knob.getValue(), 0.0);

    auto* peer = editor->getPeer();
    const auto start = knob.getBounds().getCentre().toFloat();
    juce::int64 time = 100000;
    // Sends one mouse event 20 ms after the one before. Positions are in the editor's coordinates
    // and go to the window unconverted, so the editor has to start at the window's origin.
    const auto send = [&](juce::Point<float> at, juce::ModifierKeys modifiers)
    {
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, modifiers,
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, time += 20);
    };

    // The first event has no button down and only brings the pointer over the knob; the second, at
    // the same point, is the press.
    send(start, {});
    send(start, juce::ModifierKeys::leftButtonModifier);
    for (int step = 1; step <= 7; ++step)
        send(start.translated(0.0f, -10.0f * static_cast<float>(step)),
             juce::ModifierKeys::leftButtonModifier);

    // Seven steps of 10 pixels are half of 140, and so half of the range from 0 to 100. Screen y
    // grows downwards, hence the negative offsets for an upward drag.
    EXPECT_NEAR(parameterValue("compress"), 50.0f, 1.0f) << "half way after 70 pixels";

    for (int step = 8; step <= 14; ++step)
        send(start.translated(0.0f, -10.0f * static_cast<float>(step)),
             juce::ModifierKeys::leftButtonModifier);
    // The button is let go where the last step ended, so the release adds no movement.
    send(start.translated(0.0f, -140.0f), {});

    EXPECT_FLOAT_EQ(parameterValue("compress"), 100.0f);
}

TEST_F(EditorControls, TooltipsNameWhatEachControlDoes)
{
    // Index 3 is the crush knob.
    EXPECT_EQ(dynamic_cast<juce::Slider&>(child(ComponentIds::kKnobs[3])).getTooltip(),
              "Add harmonic saturation and grit");
    EXPECT_EQ(button(ComponentIds::kPowerKnobButton).getTooltip(), "Power on/off (bypass)");
    EXPECT_EQ(button(ComponentIds::kBypassLedButton).getTooltip(), "Toggle bypass on/off");
    EXPECT_EQ(button(ComponentIds::kSettingsButton).getTooltip(), "Open settings panel");
    EXPECT_EQ(button(ComponentIds::kMidiLearnButtons[0]).getTooltip(), "Click to learn MIDI CC for INPUT");
    EXPECT_EQ(dynamic_cast<juce::ComboBox&>(child(ComponentIds::kPresetBox)).getTooltip(),
              "Load a factory starting point by source type");
}
} // namespace
