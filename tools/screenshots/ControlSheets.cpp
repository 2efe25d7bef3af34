// Pictures of every control of the look and feel in every state, in contact sheets for a person to look
// at: drawn with the product's assets as found at run time, with a filmstrip drawn here, and with no images
// at all (the vector fallbacks).
#include "ControlSheets.h"

#include "base/ComponentIds.h"
#include "base/Palette.h"
#include "editor/lookandfeel/LookAndFeel.h"

#include <cstdio>
#include <functional>
#include <tuple>

using namespace zoro;

bool writePngFile(const juce::Image& image, const juce::File& file)
{
    // A JUCE file output stream opens an existing file at its end, so without this the new PNG
    // would be written after the bytes of an old one.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    // The open check comes first, so encoding is not tried on a stream that has no file behind it.
    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, stream))
    {
        std::fprintf(stderr, "screenshots: cannot write %s\n", file.getFullPathName().toRawUTF8());
        return false;
    }

    std::printf("%s\n", file.getFullPathName().toRawUTF8());
    return true;
}

namespace
{
const juce::Colour kGoldPanel(0xFFB4955Au);
const juce::Colour kSettingsPanel(0xFF15181Cu);
// Side of a square cell in pixels. The lowest 16 rows belong to the caption, which leaves 114 for
// the picture.
constexpr int kCell = 130;

// A knob strip drawn here: a dark disc with an orange pointer sweeping the editor's arc.
juce::Image makeDemoKnobStrip(int numFrames, int size)
{
    // The strip starts cleared to transparent, so the corners around the discs let the ground show
    // through. The software image type keeps the pixels in memory, whatever image type the
    // platform prefers.
    juce::Image strip(juce::Image::ARGB, size, size * numFrames, true, juce::SoftwareImageType());
    juce::Graphics g(strip);

    for (int k = 0; k < numFrames; ++k)
    {
        // Frames are stacked downwards: with a size of 64, frame 50 starts at y = 3200 and 101
        // frames make a strip 6464 high.
        const juce::Rectangle<float> frame(0.0f, (float)(k * size), (float)size, (float)size);
        // The gradient's end points are strip coordinates, so it has to be set again for each
        // frame. Set once before the loop, it would shade the first disc and leave the others in
        // its end colour.
        g.setGradientFill({juce::Colour(0xFF5A5F66u), frame.getX(), frame.getY(), juce::Colour(0xFF202328u),
                           frame.getRight(), frame.getBottom(), false});
        g.fillEllipse(frame.reduced(1.0f));
        // The division needs at least two frames. With 101, one frame advances the angle by a
        // hundredth of the 1.8 pi sweep.
        const float angle =
            juce::MathConstants<float>::pi * (1.1f + 1.8f * (float)k / (float)(numFrames - 1));
        const auto c = frame.getCentre();
        g.setColour(kAccentOrange);
        // The pointer reaches 0.42 of the frame size from the centre: about 27 pixels at size 64,
        // inside the disc's radius of 31. The stroke stays 3 pixels wide at any size.
        g.drawLine(
            {c, c.translated(0.42f * (float)size * std::cos(angle), 0.42f * (float)size * std::sin(angle))},
            3.0f);
    }

    return strip;
}

// Two 32 x 32 frames, one above the other. The upper one is a fixed dark red and the lower one
// takes the given colour, so two strips made here differ in their lower frame alone.
juce::Image makeDemoLedStrip(juce::Colour on)
{
    juce::Image strip(juce::Image::ARGB, 32, 64, true, juce::SoftwareImageType());
    juce::Graphics g(strip);
    g.setColour(juce::Colour(0xFF3A1010u));
    g.fillEllipse(4.0f, 4.0f, 24.0f, 24.0f);
    g.setColour(on);
    g.fillEllipse(4.0f, 36.0f, 24.0f, 24.0f);
    return strip;
}

// A knob set up as the editor sets up its knobs: the same style, arc and range as the given one.
void configureLike(juce::Slider& slider, const juce::Slider& editorKnob, double value)
{
    slider.setSliderStyle(editorKnob.getSliderStyle());
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters(editorKnob.getRotaryParameters());
    // The range must be set before the value. A new slider runs from 0 to 10 and clips what it is
    // given, so a value of 50 set earlier would end up as 10.
    slider.setRange(editorKnob.getRange(), editorKnob.getInterval());
    slider.setValue(value, juce::dontSendNotification);
}

// One contact sheet: a grid of square cells on a single image, painted through a graphics context
// that stays open as long as the sheet does. Callers fill cells in any order and then call write;
// a cell that is not filled shows the plain ground.
class Sheet
{
public:
    Sheet(int columns, int rows, juce::Colour ground)
        : image(juce::Image::ARGB, columns * kCell, rows * kCell, true, juce::SoftwareImageType()), g(image)
    {
        g.fillAll(ground);
    }

    // Draws into the cell at (column, row), span cells wide, with its caption underneath.
    void cell(int column, int row, const juce::String& caption,
              const std::function<void(juce::Graphics&)>& draw, int span = 1)
    {
        {
            juce::Graphics::ScopedSaveState state(g);
            // The clip is given in sheet coordinates, so it must come before the origin moves. For
            // cell (2, 1) it starts at (260, 130) and the drawing's own zero point then lies at
            // (268, 134). The saved state undoes both before the caption is drawn.
            g.reduceClipRegion(column * kCell, row * kCell, span * kCell, kCell - 16);
            g.setOrigin(column * kCell + 8, row * kCell + 4);
            draw(g);
        }

        g.setColour(juce::Colours::black.withAlpha(0.75f));
        g.setFont(11.0f);
        // The caption gets one line, 126 pixels wide in a single cell and 256 across two, and is
        // squeezed or cut short when it is longer.
        g.drawFittedText(caption, column * kCell + 2, row * kCell + kCell - 16, span * kCell - 4, 14,
                         juce::Justification::centred, 1);
    }

    void component(int column, int row, const juce::String& caption, juce::Component& c, int span = 1)
    {
        // Paints the component with its children straight into the cell, so it needs no window,
        // but it must already have its size and look and feel.
        cell(
            column, row, caption, [&](juce::Graphics& cg) { c.paintEntireComponent(cg, false); }, span);
    }

    // Writes the sheet as it is and enlarged three times, for a close look at the edges.
    bool write(const juce::File& folder, const juce::String& name) const
    {
        // Low quality means nearest neighbour: one pixel becomes a block of 3 x 3 with no
        // smoothing, so edges appear as they were drawn.
        const auto enlarged =
            image.rescaled(image.getWidth() * 3, image.getHeight() * 3, juce::Graphics::lowResamplingQuality);
        // If the plain picture cannot be written, the enlarged one is not tried.
        return writePngFile(image, folder.getChildFile(name + ".png")) &&
               writePngFile(enlarged, folder.getChildFile(name + "-3x.png"));
    }

    // Must stay declared before g: members are initialised in order of declaration, and g is built
    // on this image.
    juce::Image image;

private:
    juce::Graphics g;
};
} // namespace

bool writeControlSheets(const juce::Slider& editorKnob, const juce::File& folder, const juce::String& prefix)
{
    // Declared ahead of the controls below, so it is destroyed after them and outlives whatever
    // still refers to it.
    ZororevaVevuLookAndFeel lookAndFeel;
    bool ok = true;

    // Knobs: one row per face source, columns at minimum, middle, maximum and disabled.
    Sheet knobs(5, 4, kGoldPanel);
    const auto demoStrip = makeDemoKnobStrip(101, 64);
    // The captions hold as long as the editor knob's range covers 0 to 100; with a narrower range
    // the slider would clip these values.
    const std::pair<const char*, double> positions[] = {{"min", 0.0}, {"mid", 50.0}, {"max", 100.0}};
    int row = 0;

    // Within a column the knobs of these three rows differ in nothing but their component ID, so a
    // difference between the pictures comes from how the look and feel treats that ID.
    for (const char* id : {ComponentIds::kCompressKnob, ComponentIds::kInputKnob, ""})
    {
        int column = 0;

        for (const auto& [name, value] : positions)
        {
            juce::Slider slider;
            configureLike(slider, editorKnob, value);
            slider.setComponentID(id);
            slider.setLookAndFeel(&lookAndFeel);
            slider.setSize(112, 112);
            knobs.component(column++, row, juce::String(*id != 0 ? id : "other") + " assets " + name, slider);
            // Detach after painting: with no look and feel of its own, the slider would be painted
            // in the default one.
            slider.setLookAndFeel(nullptr);
        }

        juce::Slider disabled;
        configureLike(disabled, editorKnob, 70.0);
        disabled.setComponentID(id);
        disabled.setEnabled(false);
        disabled.setLookAndFeel(&lookAndFeel);
        disabled.setSize(112, 112);
        knobs.component(column++, row, "disabled", disabled);
        disabled.setLookAndFeel(nullptr);

        juce::Slider small;
        configureLike(small, editorKnob, 30.0);
        small.setComponentID(id);
        small.setLookAndFeel(&lookAndFeel);
        small.setSize(20, 20);
        knobs.cell(column, row, "20 x 20",
                   [&](juce::Graphics& g)
                   {
                       // This adds to the cell's own offset. 46 + 10 = 56 puts the small knob's
                       // centre where the 112 pixel knobs have theirs.
                       g.setOrigin(46, 46);
                       small.paintEntireComponent(g, false);
                   });
        small.setLookAndFeel(nullptr);
        ++row;
    }

    for (const auto& [name, value] : positions)
    {
        juce::Slider slider;
        configureLike(slider, editorKnob, value);
        // Maps 0, 50 and 100 to columns 0, 1 and 2. A new position that is not a multiple of 50
        // would land on a column already in use.
        const int column = (int)(value / 50.0);
        knobs.cell(column, 3, juce::String("demo strip ") + name,
                   [&](juce::Graphics& g) {
                       // Calls the drawing function directly, so the strip can be handed in. The
                       // slider is an argument here and is not painted itself, which is why it
                       // gets neither a size nor a look and feel.
                       LookAndFeelDrawing::drawRotaryKnob(g, {0, 0, 112, 112}, 0.0f, slider, demoStrip, true);
                   });
    }

    juce::Slider vector;
    configureLike(vector, editorKnob, 70.0);
    knobs.cell(3, 3, "vector fallback",
               [&](juce::Graphics& g) {
                   LookAndFeelDrawing::drawRotaryKnob(g, {0, 0, 112, 112}, 0.0f, vector, {}, true);
               });
    // The cell above has already been painted, because cell runs its callback before it returns.
    // The same slider can therefore be changed and drawn again.
    vector.setEnabled(false);
    knobs.cell(4, 3, "vector disabled",
               [&](juce::Graphics& g) {
                   LookAndFeelDrawing::drawRotaryKnob(g, {0, 0, 112, 112}, 0.0f, vector, {}, true);
               });
    // The write stands left of the && so that this sheet is still written after an earlier
    // failure. The other sheets do the same.
    ok = knobs.write(folder, prefix + "knobs") && ok;

    // Buttons, switches and LEDs.
    Sheet buttons(6, 3, kGoldPanel);
    const auto demoLit = makeDemoLedStrip(juce::Colour(0xFFFF4030u));
    const auto demoDark = makeDemoLedStrip(juce::Colour(0xFF802020u));
    juce::ToggleButton led, power;
    led.setSize(30, 30);
    led.setComponentID(ComponentIds::kBypassLedButton);
    power.setSize(51, 51);
    int column = 0;

    // Gives the columns off, off hover, on and on hover, from 0 to 3. Hover is passed as an
    // argument, as no mouse is involved.
    for (bool on : {false, true})
        for (bool highlighted : {false, true})
        {
            led.setToggleState(on, juce::dontSendNotification);
            const auto state = juce::String(on ? "on" : "off") + (highlighted ? " hover" : "");
            buttons.cell(column, 0, "LED assets " + state,
                         [&](juce::Graphics& g)
                         { lookAndFeel.drawToggleButton(g, led, highlighted, false); });
            buttons.cell(column, 1, "LED demo " + state,
                         [&](juce::Graphics& g)
                         { LookAndFeelDrawing::drawBypassLed(g, led, highlighted, demoLit, demoDark); });
            // The column advances in the last of the three calls, so that the assets, demo and
            // vector pictures of one state stand under each other.
            buttons.cell(column++, 2, "LED vector " + state,
                         [&](juce::Graphics& g)
                         { LookAndFeelDrawing::drawBypassLed(g, led, highlighted, {}, {}); });
        }

    power.setComponentID(ComponentIds::kPowerKnobButton);
    // One frame of the demo strip, pointing up and left: upside down it points down and right.
    const auto stillPower = makeDemoKnobStrip(101, 48).getClippedImage({0, 0, 48, 48});

    for (bool on : {false, true})
    {
        power.setToggleState(on, juce::dontSendNotification);
        const juce::String state = on ? "on" : "off";
        // Columns 4 and 5 follow the four LED columns, with the same three rows of sources.
        buttons.cell(4 + (on ? 1 : 0), 0, "power assets " + state,
                     [&](juce::Graphics& g) { lookAndFeel.drawToggleButton(g, power, false, false); });
        buttons.cell(4 + (on ? 1 : 0), 1, "power still " + state,
                     [&](juce::Graphics& g) { LookAndFeelDrawing::drawPowerKnob(g, power, stillPower); });
        buttons.cell(4 + (on ? 1 : 0), 2, "power vector " + state,
                     [&](juce::Graphics& g) { LookAndFeelDrawing::drawPowerKnob(g, power, {}); });
    }

    ok = buttons.write(folder, prefix + "switches") && ok;

    Sheet textButtons(5, 3, kSettingsPanel);
    juce::TextButton learn("LEARN"), plain("OK"), settings;
    learn.setComponentID(ComponentIds::kMidiLearnButtons[0]);
    // Both states share one grey and differ in opacity: 0xE6 is about 90 % and 0xFA about 98 %.
    learn.setColour(juce::TextButton::textColourOffId, juce::Colour(0xE69AA2ADu));
    learn.setColour(juce::TextButton::textColourOnId, juce::Colour(0xFA9AA2ADu));
    settings.setComponentID(ComponentIds::kSettingsButton);
    learn.setSize(60, 22);
    plain.setSize(60, 22);
    settings.setSize(18, 18);
    column = 0;

    // The pressed state is highlighted as well, since a button held down by the mouse also has the
    // mouse over it.
    for (const auto& [name, highlighted, down] :
         {std::tuple{"normal", false, false}, std::tuple{"hover", true, false},
          std::tuple{"down", true, true}})
    {
        for (auto* button : {&learn, &plain})
            textButtons.cell(column, button == &learn ? 0 : 1,
                             juce::String(button == &learn ? "learn " : "other ") + name,
                             [&](juce::Graphics& g)
                             {
                                 // Background first, then text, or the background would cover the
                                 // lettering.
                                 lookAndFeel.drawButtonBackground(g, *button, {}, highlighted, down);
                                 lookAndFeel.drawButtonText(g, *button, highlighted, down);
                             });
        ++column;
    }

    // No text is drawn for this button: whatever the cell shows comes from the background call.
    textButtons.cell(3, 0, "settings icon",
                     [&](juce::Graphics& g)
                     { lookAndFeel.drawButtonBackground(g, settings, {}, false, false); });

    juce::ToggleButton toggle;
    toggle.setSize(40, 20);
    for (bool on : {false, true})
    {
        toggle.setToggleState(on, juce::dontSendNotification);
        textButtons.cell(3 + (on ? 1 : 0), 1, juce::String("toggle ") + (on ? "on" : "off"),
                         [&](juce::Graphics& g) { lookAndFeel.drawToggleButton(g, toggle, false, false); });
    }

    // A display choice of the settings panel (the meters switch, a size), chosen or not.
    juce::TextButton choice;
    choice.setComponentID(ComponentIds::kMetersSwitch);
    choice.setColour(juce::TextButton::textColourOffId, juce::Colour(0xE69AA2ADu));
    choice.setColour(juce::TextButton::textColourOnId, juce::Colour(0xFA9AA2ADu));
    choice.setSize(60, 22);
    column = 0;

    for (const auto& [name, on, highlighted] :
         {std::tuple{"choice off", false, false}, std::tuple{"choice off hover", false, true},
          std::tuple{"choice on", true, false}, std::tuple{"choice on hover", true, true}})
    {
        choice.setToggleState(on, juce::dontSendNotification);
        // The wording is set by hand along with the toggle state; changing the state does not
        // change the text.
        choice.setButtonText(on ? "ON" : "OFF");
        textButtons.cell(column++, 2, name,
                         [&](juce::Graphics& g)
                         {
                             lookAndFeel.drawButtonBackground(g, choice, {}, highlighted, false);
                             lookAndFeel.drawButtonText(g, choice, highlighted, false);
                         });
    }

    ok = textButtons.write(folder, prefix + "buttons") && ok;

    // Preset box, menu, labels and tooltip.
    Sheet text(4, 3, kGoldPanel);
    juce::ComboBox presetBox, simpleBox;
    presetBox.setComponentID(ComponentIds::kPresetBox);

    for (auto* box : {&presetBox, &simpleBox})
    {
        box->setColour(juce::ComboBox::backgroundColourId, juce::Colour(0xFF1F242Au));
        box->setColour(juce::ComboBox::textColourId, kLabelTone);
        // The cast picks the overload that takes 0 to 255. A plain integer would be ambiguous
        // between that one and the one that takes a float.
        box->setColour(juce::ComboBox::arrowColourId, kLabelTone.withAlpha(static_cast<juce::uint8>(0xE6)));
        box->setLookAndFeel(&lookAndFeel);
        box->addItem("CUSTOM PRESET", 1);
        box->addItem("Drum Punch", 2);
        // Item IDs start at 1, because a combo box uses 0 for nothing selected.
        box->setSelectedId(2, juce::dontSendNotification);
        // 208 pixels need the two-cell span used below, while 110 fit into a single cell.
        box->setSize(box == &presetBox ? 208 : 110, 30);
    }

    text.component(0, 0, "preset box", presetBox, 2);
    text.component(2, 0, "other combo box", simpleBox);
    presetBox.setLookAndFeel(nullptr);
    simpleBox.setLookAndFeel(nullptr);

    text.cell(
        0, 1, "popup menu",
        [&](juce::Graphics& g)
        {
            lookAndFeel.drawPopupMenuBackgroundWithOptions(g, 230, 120, {});
            juce::PopupMenu::Item separator;
            separator.isSeparator = true;
            using Item = juce::PopupMenu::Item;
            // The hover rows are chosen by index in the loop below, so reordering or adding items
            // means changing the loop's count and its 2 and 4 too.
            const Item items[] = {Item("CUSTOM PRESET").setID(1), Item("Drum Punch").setID(2).setTicked(),
                                  Item("Parallel Smash (hover)").setID(3), separator,
                                  Item("Disabled (hover)").setID(4).setEnabled(false)};
            int y = 4;

            for (int i = 0; i < 5; ++i)
            {
                // Rows start at y = 4, 26, 48, 70 and 79 and end at 101, within the 120 pixel
                // background.
                const int h = items[i].isSeparator ? 9 : 22;
                lookAndFeel.drawPopupMenuItemWithOptions(g, {0, y, 230, h}, i == 2 || i == 4, items[i], {});
                y += h;
            }
        },
        2);

    // The panel serves as the labels' parent and is not painted itself. Being declared first, it
    // outlives them, and they leave it as they are destroyed.
    juce::Component panel;
    juce::Label caption, disabledCaption, learnCaption;
    for (auto* label : {&caption, &disabledCaption, &learnCaption})
    {
        panel.addAndMakeVisible(*label);
        label->setSize(112, 16);
        label->setText(label == &learnCaption ? "COMPRESS" : "PUNCH", juce::dontSendNotification);
        label->setJustificationType(label == &learnCaption ? juce::Justification::centredLeft
                                                           : juce::Justification::centred);
        label->setColour(juce::Label::textColourId,
                         label == &learnCaption ? juce::Colour(0xE69AA2ADu) : kKnobLabelDark);
    }
    disabledCaption.setEnabled(false);

    text.cell(2, 1, "knob caption", [&](juce::Graphics& g) { lookAndFeel.drawLabel(g, caption); });
    text.cell(3, 1, "disabled caption",
              [&](juce::Graphics& g) { lookAndFeel.drawLabel(g, disabledCaption); });
    text.cell(2, 2, "learn row caption",
              [&](juce::Graphics& g)
              {
                  // The fill stops at the cell's clip, so this caption gets the dark settings
                  // ground while the rest of the sheet stays gold.
                  g.fillAll(kSettingsPanel);
                  lookAndFeel.drawLabel(g, learnCaption);
              });

    const juce::String tip = "Controls overall compression amount (threshold + ratio)";
    // Just the width and height are used below; the tooltip is drawn from the cell's own origin,
    // not at the position returned.
    const auto tipBounds = lookAndFeel.getTooltipBounds(tip, {}, {0, 0, 240, 100});
    text.cell(
        0, 2, "tooltip",
        [&](juce::Graphics& g)
        { lookAndFeel.drawTooltip(g, tip, tipBounds.getWidth(), tipBounds.getHeight()); },
        2);

    ok = text.write(folder, prefix + "text") && ok;

    return ok;
}
