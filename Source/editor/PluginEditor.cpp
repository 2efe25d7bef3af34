/*
 * Builds the plugin window and keeps it in step with the processor. The window has two faces, the
 * front with its knobs and a settings panel, and resized decides from settingsPanelOpen and the
 * preferences which controls are visible and where. Knobs and the bypass LED reach their
 * parameters through attachments, while MIDI learn, the preset number and the power knob are
 * brought up to date by a 33 ms timer. Choices on the settings panel are applied to the window
 * first and saved afterwards. The scale combines the host's factor with the user's zoom and leaves
 * the editor's own coordinates at 890 x 310.
 */
#include "editor/PluginEditor.h"

#include "base/ComponentIds.h"
#include "base/KnobTable.h"
#include "base/Palette.h"
#include "editor/EditorFrameCache.h"
#include "editor/EditorLayout.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"
#include "update/UpdateCheck.h"

using namespace zoro;

// The knob table lives below the parameter table whose first six parameters its rows drive.
static_assert(kKnobTable.size() == static_cast<std::size_t>(kNumKnobs));
// setUpDisplayRow takes a button's id and its percentage from the same index of these two tables.
static_assert(ComponentIds::kZoomButtons.size() == kZoomPercentages.size());

namespace
{
// Tooltips and knob value bubbles share the label tone on a dark translucent plate, no outline.
const juce::Colour kTooltipText{0xFFD8C39Au};
const juce::Colour kBubbleBackground{0xFA2F3338u};

const juce::Colour kLearnTextOff{0xE69AA2ADu};
const juce::Colour kLearnTextOn{0xFA9AA2ADu};

// The preset box's item 1 stands for edited settings; factory preset n is item n + 2.
constexpr int kCustomPresetItemId = 1;
// JUCE's combo box keeps id 0 for "nothing selected", so item ids start at 1.
constexpr int kFirstFactoryItemId = 2;

constexpr int kRefreshIntervalMs = 33;
constexpr int kTooltipDelayMs = 450;
constexpr int kValueBubbleHoverTimeoutMs = 2000;
constexpr int kKnobDragSensitivityPixels = 140;

// Any negative index means edited settings: -1 gives item 1, while preset 0 gives item 2 and
// preset 3 gives item 5.
int presetItemIdFor(int factoryPresetIndex)
{
    return factoryPresetIndex < 0 ? kCustomPresetItemId : factoryPresetIndex + kFirstFactoryItemId;
}
} // namespace

ZororevaVevuAudioProcessorEditor::ZororevaVevuAudioProcessorEditor(ZororevaVevuAudioProcessor& processor)
    : juce::AudioProcessorEditor(processor), audioProcessor(processor), levelMeter(processor),
      gainReductionMeter(processor)
{
    for (auto& button : midiLearnButtons)
        button.setButtonText("LEARN");

    setLookAndFeel(&editorLookAndFeel);
    editorLookAndFeel.setColour(juce::TooltipWindow::textColourId, kTooltipText);
    editorLookAndFeel.setColour(juce::BubbleComponent::backgroundColourId, kBubbleBackground);
    editorLookAndFeel.setColour(juce::BubbleComponent::outlineColourId, juce::Colours::transparentBlack);

    tooltipWindow = std::make_unique<juce::TooltipWindow>(this, kTooltipDelayMs);
    tooltipWindow->setLookAndFeel(&editorLookAndFeel);

    const auto captionList = captions();
    const auto knobList = knobs();

    // One index names the same knob in knobs(), captions(), kKnobTable and, further down,
    // kParameters and sliderAttachments(); reordering one of them alone would pair a knob with
    // another knob's caption or parameter.
    for (size_t i = 0; i < kKnobTable.size(); ++i)
        setUpKnob(*knobList[i], *captionList[i], kKnobTable[i]);

    setUpPresetBox();
    addAndMakeVisible(presetBox);

    bypassLedButton.setComponentID(ComponentIds::kBypassLedButton);
    bypassLedButton.setClickingTogglesState(true);
    bypassLedButton.setTooltip("Toggle bypass on/off");
    bypassLedButton.setButtonText({});
    addAndMakeVisible(bypassLedButton);

    powerKnobButton.setComponentID(ComponentIds::kPowerKnobButton);
    powerKnobButton.setClickingTogglesState(true);
    powerKnobButton.setTooltip("Power on/off (bypass)");
    powerKnobButton.setButtonText({});
    powerKnobButton.onClick = [this] { powerClicked(); };
    addAndMakeVisible(powerKnobButton);

    // Selects the processor's current preset without a notification, so opening the window does
    // not load a preset over the present settings.
    syncPresetBox();

    // Bound only now that every control is configured, so each takes its parameter's range, value text
    // and double-click default.
    auto& state = audioProcessor.apvts;
    const auto attachmentList = sliderAttachments();

    // Knob i drives parameter i.
    for (size_t i = 0; i < kKnobTable.size(); ++i)
        *attachmentList[i] = std::make_unique<SliderAttachment>(state, kParameters[i].id, *knobList[i]);

    // Bypass has this one attachment, on the LED. The power knob has none: it reaches the
    // parameter by way of the LED in powerClicked, and timerCallback brings the LED's state back
    // to it.
    bypassAttachment =
        std::make_unique<ButtonAttachment>(state, kParameters[bypassIndex].id, bypassLedButton);

    // A child so that its timer and drawing stay available; every layout pass hides it.
    addAndMakeVisible(levelMeter);

    settingsButton.setComponentID(ComponentIds::kSettingsButton);
    settingsButton.setTooltip("Open settings panel");
    settingsButton.addListener(this);
    addAndMakeVisible(settingsButton);

    for (size_t i = 0; i < kKnobTable.size(); ++i)
        setUpLearnRow(midiLearnButtons[i], midiLearnLabels[i], kKnobTable[i]);

    // Our additions lie above every specified child.
    addChildComponent(gainReductionMeter);
    setUpDisplayRow();
    // Loaded before setSize, because the resize calls resized, which reads metersShown.
    preferences = loadEditorPreferences(getEditorPreferencesFile());
    // The component takes ownership in setCachedComponentImage and deletes the cache itself; the
    // member is a plain pointer kept for timerCallback and must not be deleted here.
    frameCache = new EditorFrameCache(*this);
    setCachedComponentImage(frameCache);
    // Every pixel is painted (the ground is solid white): the window need not paint what lies under it.
    setOpaque(true);

    refreshMidiLearnButtons();
    setSize(EditorLayout::kEditorWidth, EditorLayout::kEditorHeight);
    // Applied directly, not through preferencesChosen: that would find the values equal to the
    // loaded ones and return before touching the buttons or the scale.
    applyPreferences(preferences);
    beginUpdateCheck();
    // Started last, since the callback uses the frame cache and the controls set up above.
    startTimer(kRefreshIntervalMs);
}

ZororevaVevuAudioProcessorEditor::~ZororevaVevuAudioProcessorEditor()
{
    stopTimer();
    // The tooltip window holds its own pointer to the look and feel, so it goes before it.
    tooltipWindow.reset();
    settingsButton.removeListener(this);

    for (auto& button : midiLearnButtons)
        button.removeListener(this);

    // The children look up this look and feel through the editor, so the link is cut before the
    // member it points to is destroyed.
    setLookAndFeel(nullptr);
}

// Sets up the panel's meters switch and size buttons. Their click handlers change a copy of the
// preferences and pass it on; changing the member in place would make preferencesChosen see no
// difference and drop the choice.
void ZororevaVevuAudioProcessorEditor::setUpDisplayRow()
{
    const auto setUpChoice = [this](juce::TextButton& button, const char* id, const juce::String& tooltip)
    {
        button.setComponentID(id);
        setUpPanelButton(button, tooltip);
    };

    setUpPanelLabel(metersLabel, "METERS");
    setUpChoice(metersSwitch, ComponentIds::kMetersSwitch,
                "Show the gain reduction and the input and output levels in the display");
    metersSwitch.onClick = [this]
    {
        auto chosen = preferences;
        chosen.metersShown = !chosen.metersShown;
        preferencesChosen(chosen);
    };

    setUpPanelLabel(zoomLabel, "SIZE");
    for (size_t i = 0; i < zoomButtons.size(); ++i)
    {
        const auto percent = kZoomPercentages[i];
        setUpChoice(zoomButtons[i], ComponentIds::kZoomButtons[i],
                    "Show the editor at " + juce::String(percent) + " %");
        zoomButtons[i].setButtonText(juce::String(percent) + "%");
        zoomButtons[i].onClick = [this, percent]
        {
            auto chosen = preferences;
            chosen.zoomPercent = percent;
            preferencesChosen(chosen);
        };
    }
}

// Takes a choice made on the settings panel. Clicking the size already in use ends at the
// comparison, without a layout pass or a file write.
void ZororevaVevuAudioProcessorEditor::preferencesChosen(const EditorPreferences& chosen)
{
    if (chosen == preferences)
        return;

    applyPreferences(chosen);
    // Not being able to keep the choice (a read-only settings folder) changes nothing in this window.
    saveEditorPreferences(preferences, getEditorPreferencesFile());
}

// Makes the window match the given preferences, for the constructor as well as for clicks, and
// does not save them. The toggle states are set without notifications because they merely show the
// choice.
void ZororevaVevuAudioProcessorEditor::applyPreferences(const EditorPreferences& newPreferences)
{
    preferences = newPreferences;

    metersSwitch.setToggleState(preferences.metersShown, juce::dontSendNotification);
    metersSwitch.setButtonText(preferences.metersShown ? "ON" : "OFF");
    for (size_t i = 0; i < zoomButtons.size(); ++i)
        zoomButtons[i].setToggleState(kZoomPercentages[i] == preferences.zoomPercent,
                                      juce::dontSendNotification);

    // Called by hand because the editor's size has not changed, so JUCE would not call it, yet the
    // meters may have to appear or vanish.
    resized();
    applyScale();
}

void ZororevaVevuAudioProcessorEditor::setScaleFactor(float newScale)
{
    // The host's factor is kept apart from the user's zoom so that either can change without
    // losing the other. Zero, negative, infinite and NaN values count as 1.
    hostScale = newScale > 0.0f && std::isfinite(newScale) ? newScale : 1.0f;
    applyScale();
}

void ZororevaVevuAudioProcessorEditor::applyScale()
{
    // A host factor of 1.5 and a zoom of 150 % give 2.25.
    const auto scale = hostScale * preferences.zoomScale();
    // An unchanged scale stops here, so the host is not told of a resize that did not happen. Past
    // this point the base class is called by name: this class's own setScaleFactor would store the
    // product as the host's factor and multiply the zoom in again.
    if (getTransform() == juce::AffineTransform::scale(scale))
        return;

    // Hosts and the standalone window follow the transformed size; the editor keeps its 890 x 310.
    juce::AudioProcessorEditor::setScaleFactor(scale);

    // JUCE's LV2 wrapper follows a resize of the editor only, not a new transform: one pixel more and
    // back tells it (and the host) the new size.
    if (audioProcessor.wrapperType == juce::AudioProcessor::wrapperType_LV2 &&
        getParentComponent() != nullptr)
    {
        // resized meets the 891 pixels with its one-pixel rule and sets 890 again straight away;
        // the next call states the final size whatever happened in between.
        setSize(getWidth() + 1, getHeight());
        setSize(EditorLayout::kEditorWidth, EditorLayout::kEditorHeight);
    }
}

std::array<juce::Slider*, kNumKnobs> ZororevaVevuAudioProcessorEditor::knobs()
{
    // The order is that of the first six parameters and of the rows in kKnobTable.
    return {&inputKnob, &compressKnob, &punchKnob, &crushKnob, &outputKnob, &mixKnob};
}

std::array<juce::Label*, kNumKnobs> ZororevaVevuAudioProcessorEditor::captions()
{
    return {&inputLabel, &compressLabel, &punchLabel, &crushLabel, &outputLabel, &mixLabel};
}

// Returns pointers to the owning members, so the constructor can fill them in a loop while the
// editor keeps the ownership.
std::array<std::unique_ptr<ZororevaVevuAudioProcessorEditor::SliderAttachment>*, kNumKnobs>
ZororevaVevuAudioProcessorEditor::sliderAttachments()
{
    return {&inputAttachment, &compressAttachment, &punchAttachment,
            &crushAttachment, &outputAttachment,   &mixAttachment};
}

void ZororevaVevuAudioProcessorEditor::setUpKnob(juce::Slider& knob, juce::Label& caption,
                                                 const KnobSpec& spec)
{
    // A 324-degree sweep with its gap at the bottom.
    constexpr auto pi = juce::MathConstants<float>::pi;
    knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    // JUCE measures these angles clockwise from the top: 1.1 pi is 198 degrees and 2.9 pi is 522,
    // the same direction as 162, which leaves 36 degrees free around the bottom. The last argument
    // stops a drag at either end instead of letting it wrap round.
    knob.setRotaryParameters(pi * 1.1f, pi * 2.9f, true);
    knob.setVelocityBasedMode(false);
    // The drag distance, in pixels, that covers the knob's whole range.
    knob.setMouseDragSensitivity(kKnobDragSensitivityPixels);
    knob.setSliderSnapsToMousePosition(false);
    knob.setChangeNotificationOnlyOnRelease(false);
    knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // Shown both while dragging and on hover. With the editor as its parent the bubble is a child
    // component, so it is scaled together with the window.
    knob.setPopupDisplayEnabled(true, true, this, kValueBubbleHoverTimeoutMs);

    knob.setColour(juce::Slider::trackColourId, kAccentOrange.withAlpha(static_cast<juce::uint8>(0xA6)));
    knob.setColour(juce::Slider::thumbColourId, kAccentOrange.brighter(0.2f));
    knob.setColour(juce::Slider::backgroundColourId, juce::Colour(0xFF2A2E35u));
    knob.setColour(juce::Slider::textBoxTextColourId, kTextSubtle.brighter(0.2f));
    knob.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    knob.setColour(juce::TooltipWindow::textColourId, kTooltipText);
    knob.setColour(juce::BubbleComponent::backgroundColourId, kBubbleBackground);
    knob.setColour(juce::BubbleComponent::outlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(knob);

    caption.setText(spec.caption, juce::dontSendNotification);
    caption.setJustificationType(juce::Justification::centred);
    caption.setColour(juce::Label::textColourId, kKnobLabelDark);
    addAndMakeVisible(caption);

    knob.setComponentID(spec.componentId);
    knob.setTooltip(spec.tooltip);
    caption.setTooltip(spec.tooltip);
}

void ZororevaVevuAudioProcessorEditor::setUpPresetBox()
{
    presetBox.setTooltip("Load a factory starting point by source type");
    presetBox.setComponentID(ComponentIds::kPresetBox);
    presetBox.setJustificationType(juce::Justification::centredLeft);
    presetBox.setColour(juce::ComboBox::backgroundColourId, juce::Colour(0xFF1F242Au));
    presetBox.setColour(juce::ComboBox::outlineColourId,
                        kPanelOutline.withAlpha(static_cast<juce::uint8>(0x8C)));
    presetBox.setColour(juce::ComboBox::textColourId, kLabelTone);
    presetBox.setColour(juce::ComboBox::arrowColourId, kLabelTone.withAlpha(static_cast<juce::uint8>(0xE6)));

    presetBox.addItem("CUSTOM PRESET", kCustomPresetItemId);
    // presetSelected undoes this offset, so the two must change together.
    for (size_t n = 0; n < kFactoryPresets.size(); ++n)
        presetBox.addItem(kFactoryPresets[n].name, static_cast<int>(n) + kFirstFactoryItemId);

    presetBox.onChange = [this] { presetSelected(); };
}

// Prepares one learn button and its label. The button reports to buttonClicked, which finds the
// knob by the button's address, and its text comes from refreshMidiLearnButtons rather than from a
// toggle state.
void ZororevaVevuAudioProcessorEditor::setUpLearnRow(juce::TextButton& button, juce::Label& label,
                                                     const KnobSpec& spec)
{
    button.addListener(this);
    button.setClickingTogglesState(false);
    setUpPanelButton(button, juce::String("Click to learn MIDI CC for ") + spec.caption);
    setUpPanelLabel(label, spec.caption);
    button.setComponentID(spec.learnButtonId);
}

void ZororevaVevuAudioProcessorEditor::setUpPanelLabel(juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    label.setJustificationType(juce::Justification::centredLeft);
    label.setColour(juce::Label::textColourId, kLearnTextOff);
    // Added hidden, as are the panel's buttons: resized shows them when the panel opens.
    addChildComponent(label);
}

void ZororevaVevuAudioProcessorEditor::setUpPanelButton(juce::TextButton& button, const juce::String& tooltip)
{
    button.setTooltip(tooltip);
    button.setColour(juce::TextButton::textColourOffId, kLearnTextOff);
    button.setColour(juce::TextButton::textColourOnId, kLearnTextOn);
    addChildComponent(button);
}

// Places the controls and chooses which face is visible. Besides real size changes it is called
// directly when the panel opens or closes and when preferences are applied, so it must give the
// same result however often it runs.
void ZororevaVevuAudioProcessorEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // JUCE's VST3 and LV2 wrappers turn the window's whole pixels back through a fractional scale into a
    // pixel more than the editor has: that is no new size, and the editor keeps its own.
    constexpr auto fixedWidth = EditorLayout::kEditorWidth;
    constexpr auto fixedHeight = EditorLayout::kEditorHeight;
    // At 891 x 310 the size is put back to 890 x 310; 892 x 310 is more than a pixel off and is
    // laid out as it comes.
    if ((width != fixedWidth || height != fixedHeight) && std::abs(width - fixedWidth) <= 1 &&
        std::abs(height - fixedHeight) <= 1)
    {
        setSize(fixedWidth, fixedHeight);
        // The setSize above has already run this method again with the right size, so the layout
        // is done.
        return;
    }

    const auto front = EditorLayout::frontPanelLayout(width, height);

    settingsButton.setBounds(EditorLayout::settingsButtonBounds(width));
    presetBox.setBounds(front.presetBox);
    bypassLedButton.setBounds(front.bypassLed);
    powerKnobButton.setBounds(front.powerKnob);

    const auto captionList = captions();
    const auto knobList = knobs();

    // The front controls get their bounds even while the panel hides them, so closing it needs no
    // more than the visibility changes below.
    for (size_t i = 0; i < knobList.size(); ++i)
    {
        knobList[i]->setBounds(front.knobs[i]);
        captionList[i]->setBounds(front.captions[i]);
    }

    const auto frontVisible = !settingsPanelOpen;

    for (size_t i = 0; i < knobList.size(); ++i)
    {
        knobList[i]->setVisible(frontVisible);
        captionList[i]->setVisible(frontVisible);
    }

    presetBox.setVisible(frontVisible);
    bypassLedButton.setVisible(frontVisible);
    powerKnobButton.setVisible(frontVisible);

    for (size_t i = 0; i < midiLearnButtons.size(); ++i)
    {
        midiLearnButtons[i].setVisible(settingsPanelOpen);
        midiLearnLabels[i].setVisible(settingsPanelOpen);
    }

    // The meters show in the display window only when the user asked for them.
    const auto meters = EditorLayout::meterLayout(width, height);
    // Opening the settings panel hides the meters even when the user has switched them on.
    const auto metersVisible = frontVisible && preferences.metersShown;
    levelMeter.setBounds(meters.levels);
    levelMeter.setVisible(metersVisible);
    gainReductionMeter.setBounds(meters.gainReduction);
    // Changing the visibility also starts or stops this meter's timer through its
    // visibilityChanged; the level meter's timer runs on while hidden and just holds back its
    // repaint.
    gainReductionMeter.setVisible(metersVisible);

    for (auto* component : std::initializer_list<juce::Component*>{&metersLabel, &metersSwitch, &zoomLabel})
        component->setVisible(settingsPanelOpen);
    for (auto& button : zoomButtons)
        button.setVisible(settingsPanelOpen);

    // Closed, the rows keep their last bounds.
    if (settingsPanelOpen)
    {
        // Opening the panel sets settingsPanelOpen before calling resized, so the rows are placed
        // in the same pass that makes them visible.
        const auto rows = EditorLayout::learnRowsLayout(height);

        for (size_t i = 0; i < midiLearnButtons.size(); ++i)
        {
            midiLearnLabels[i].setBounds(rows.labels[i]);
            midiLearnButtons[i].setBounds(rows.buttons[i]);
        }

        const auto display = EditorLayout::displayRowLayout(height);
        metersLabel.setBounds(display.metersLabel);
        metersSwitch.setBounds(display.metersSwitch);
        zoomLabel.setBounds(display.zoomLabel);
        for (size_t i = 0; i < zoomButtons.size(); ++i)
            zoomButtons[i].setBounds(display.zoomButtons[i]);
    }
}

// Polls what the processor holds in atomics, since the editor gets no notification when a
// controller is learned or the preset number changes. Such a change appears on the next tick,
// about 33 ms later at most when the message thread is free.
void ZororevaVevuAudioProcessorEditor::timerCallback()
{
    refreshMidiLearnButtons();
    syncPresetBox();

    // The LED follows "bypass" through its attachment; the power knob follows the LED, and the LED,
    // which shows the power knob's state, is drawn again with it.
    if (powerKnobButton.getToggleState() != bypassLedButton.getToggleState())
    {
        // With a notification this would count as a click on the power knob and run powerClicked,
        // sending the state back to the LED it came from.
        powerKnobButton.setToggleState(bypassLedButton.getToggleState(), juce::dontSendNotification);
        bypassLedButton.repaint();
    }

    // The whole window, answered from the frame picture, which each control that changed has already
    // drawn itself into. Nothing is painted while the window is minimised or hidden.
    if (isShowing())
        frameCache->repaintFromPicture();
}

// Writes the state of each knob's MIDI assignment on its button. Being armed comes before an
// existing assignment: knob 2 armed shows "..." even if it already has a controller, a negative
// controller shows "LEARN", and controller 74 shows "CC74".
void ZororevaVevuAudioProcessorEditor::refreshMidiLearnButtons()
{
    const auto armedKnob = audioProcessor.midiLearnTarget.load();

    for (size_t i = 0; i < midiLearnButtons.size(); ++i)
    {
        const auto controller = audioProcessor.midiCcAssignments[i].load();
        const auto text = armedKnob == static_cast<int>(i) ? juce::String("...")
                          : controller < 0                 ? juce::String("LEARN")
                                                           : "CC" + juce::String(controller);

        if (midiLearnButtons[i].getButtonText() != text)
            midiLearnButtons[i].setButtonText(text);
    }
}

void ZororevaVevuAudioProcessorEditor::buttonClicked(juce::Button* button)
{
    if (button == &settingsButton)
    {
        // Flipped before resized, which reads the flag to choose the face.
        settingsPanelOpen = !settingsPanelOpen;
        resized();
        repaint();
        return;
    }

    for (size_t i = 0; i < midiLearnButtons.size(); ++i)
    {
        if (button != &midiLearnButtons[i])
            continue;

        // A second click on the armed knob cancels; a click on another knob moves the arming there.
        const auto knobIndex = static_cast<int>(i);
        const auto armedKnob = audioProcessor.midiLearnTarget.load();
        // With knob 2 armed, a click on knob 2 stores -1, which means none is armed, and a click
        // on knob 4 stores 4.
        audioProcessor.midiLearnTarget.store(armedKnob == knobIndex ? -1 : knobIndex);
        // Shows the new state at once instead of at the next timer tick.
        refreshMidiLearnButtons();
        return;
    }
}

// Copies the processor's preset number into the box. It must stay silent: a notification would run
// presetSelected and load the preset again each time the selection was corrected.
void ZororevaVevuAudioProcessorEditor::syncPresetBox()
{
    const auto wanted = presetItemIdFor(audioProcessor.factoryPresetIndex.load());

    if (presetBox.getSelectedId() != wanted)
        presetBox.setSelectedId(wanted, juce::dontSendNotification);
}

// Handles a choice made in the box. "CUSTOM PRESET" just marks the settings as belonging to no
// factory preset and leaves the parameters alone; item 5 loads factory preset 3. Id 0, nothing
// selected, fits neither branch and does nothing.
void ZororevaVevuAudioProcessorEditor::presetSelected()
{
    const auto itemId = presetBox.getSelectedId();

    if (itemId == kCustomPresetItemId)
        audioProcessor.factoryPresetIndex.store(-1);
    else if (itemId >= kFirstFactoryItemId)
        audioProcessor.loadFactoryPreset(itemId - kFirstFactoryItemId);
}

// The power knob has already toggled itself when this runs, so the LED is given the new state
// rather than an inverted one.
void ZororevaVevuAudioProcessorEditor::powerClicked()
{
    // A synchronous click reaches the LED's attachment, which writes "bypass" as one gesture.
    bypassLedButton.setToggleState(powerKnobButton.getToggleState(), juce::sendNotificationSync);
}

// The banner is an area of the editor and not a child component, so the click is tested against
// its bounds here. Clicks on child controls go to those controls and do not arrive in this method.
void ZororevaVevuAudioProcessorEditor::mouseDown(const juce::MouseEvent& event)
{
    if (updateAvailable && EditorLayout::updateBannerBounds(getWidth()).contains(event.getPosition()))
        getDownloadPageUrl().launchInDefaultBrowser();
}

void ZororevaVevuAudioProcessorEditor::beginUpdateCheck()
{
    // The result may come after the window has been closed. The safe pointer turns null when the
    // editor is deleted, and the result is then dropped; a captured this would be left dangling.
    juce::Component::SafePointer<ZororevaVevuAudioProcessorEditor> editor(this);
    updateCheckJob = startUpdateCheck(
        [editor](const UpdateCheckResult& result)
        {
            if (auto* liveEditor = editor.getComponent())
                liveEditor->applyUpdateCheckResult(result);
        });
}

// Keeps the result for later use: mouseDown reacts to the banner area while updateAvailable is
// true, and a result without an update turns that off.
void ZororevaVevuAudioProcessorEditor::applyUpdateCheckResult(const UpdateCheckResult& result)
{
    updateAvailable = result.available;
    latestVersion = result.version;
    repaint();
}
