#pragma once

#include "editor/EditorPreferences.h"
#include "editor/GainReductionMeterComponent.h"
#include "editor/IOLevelMeterComponent.h"
#include "editor/lookandfeel/LookAndFeel.h"
#include "plugin/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class ZororevaVevuAudioProcessor;

namespace zoro
{
class EditorFrameCache;
struct KnobSpec;
class UpdateCheckJob;
struct UpdateCheckResult;
} // namespace zoro

// The plug-in window: a fixed 890 x 310 hardware-style front panel with six
// knobs, the preset box, the bypass LED and the power knob, and a settings
// panel for learning MIDI controllers. The settings button switches between the
// two.
//
// Beyond that, each user chooses (on the settings panel, kept in their own
// preferences file) whether the display window shows the gain reduction and the
// levels, and at what size the whole editor is shown: the 890 x 310 editor is
// scaled by the zoom on top of any scale the host asks for.
class ZororevaVevuAudioProcessorEditor : public juce::AudioProcessorEditor,
                                         public juce::Timer,
                                         public juce::Button::Listener
{
public:
    explicit ZororevaVevuAudioProcessorEditor(ZororevaVevuAudioProcessor& processor);
    ~ZororevaVevuAudioProcessorEditor() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    // Every 33 ms: learn-button texts, preset box and power knob brought into
    // line, full repaint.
    void timerCallback() override;
    void buttonClicked(juce::Button* button) override;

    // Shows each learn button as "..." while armed, else its controller ("CC74")
    // or "LEARN".
    void refreshMidiLearnButtons();

    // Takes what the update check found; a positive answer shows the banner until
    // the window closes.
    void applyUpdateCheckResult(const zoro::UpdateCheckResult& result);

    // The scale the host shows the editor at (a scale that is not a positive number
    // counts as 1); the zoom the user chose comes on top. Message thread.
    void setScaleFactor(float newScale) override;

    // What the user chose, as this editor shows it (read from their preferences
    // file when the editor opened).
    const zoro::EditorPreferences& getPreferences() const { return preferences; }
    // Shows these preferences without writing them anywhere; the settings panel's
    // controls call it and then save what they chose. Message thread.
    void applyPreferences(const zoro::EditorPreferences& newPreferences);

private:
    void beginUpdateCheck();

    void setUpKnob(juce::Slider& knob, juce::Label& caption, const zoro::KnobSpec& spec);
    void setUpPresetBox();
    void setUpLearnRow(juce::TextButton& button, juce::Label& label, const zoro::KnobSpec& spec);
    void setUpDisplayRow();
    // A label and a button of the settings panel's rows (learn rows and display row), added hidden.
    void setUpPanelLabel(juce::Label& label, const juce::String& text);
    void setUpPanelButton(juce::TextButton& button, const juce::String& tooltip);
    void syncPresetBox();
    void presetSelected();
    void powerClicked();
    void preferencesChosen(const zoro::EditorPreferences& chosen);
    void applyScale();

    void drawWoodCheek(juce::Graphics& g, juce::Rectangle<int> area, bool isLeft);
    void paintFrontPanel(juce::Graphics& g);
    void paintSettingsBackground(juce::Graphics& g);
    void paintUpdateBanner(juce::Graphics& g);
    void paintPanelLayers(juce::Graphics& g);
    // The layers at a whole-number pixel scale, drawn again only when something they show changed.
    const juce::Image& cachedPanelLayers(float pixelScale);

    // Knob index order.
    std::array<juce::Slider*, zoro::kNumKnobs> knobs();
    std::array<juce::Label*, zoro::kNumKnobs> captions();
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>*, zoro::kNumKnobs>
    sliderAttachments();

    ZororevaVevuAudioProcessor& audioProcessor;
    ZororevaVevuLookAndFeel editorLookAndFeel;

    juce::Slider inputKnob, compressKnob, punchKnob, crushKnob, outputKnob, mixKnob;
    juce::ComboBox presetBox;
    juce::ToggleButton bypassLedButton;
    juce::ToggleButton powerKnobButton;
    juce::Label inputLabel, compressLabel, punchLabel, crushLabel, outputLabel, mixLabel;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> inputAttachment, compressAttachment, punchAttachment, crushAttachment,
        outputAttachment, mixAttachment;
    std::unique_ptr<ButtonAttachment> bypassAttachment;

    IOLevelMeterComponent levelMeter;
    juce::TextButton settingsButton;
    bool settingsPanelOpen = false;
    std::array<juce::TextButton, zoro::kNumKnobs> midiLearnButtons;
    std::array<juce::Label, zoro::kNumKnobs> midiLearnLabels;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    bool updateAvailable = false;
    juce::String latestVersion;

    // Our additions: the user's display preferences, the host's scale, the gain
    // reduction meter and the settings panel's display row.
    zoro::EditorPreferences preferences;
    float hostScale = 1.0f;
    GainReductionMeterComponent gainReductionMeter;
    juce::Label metersLabel, zoomLabel;
    juce::TextButton metersSwitch;
    std::array<juce::TextButton, zoro::kZoomPercentages.size()> zoomButtons;
    // Owned by the component base (setCachedComponentImage).
    zoro::EditorFrameCache* frameCache = nullptr;

    // The editor's own layers under the banner change only with the size, the mode and the knob
    // positions, so the 33 ms repaint copies this picture of them instead of drawing them again.
    struct PanelLayerCache
    {
        juce::Image image;
        float pixelScale = 1.0f;
        juce::Rectangle<int> size;
        bool settingsPanelOpen = false;
        juce::Rectangle<int> mixKnobBounds;
        juce::Rectangle<int> inputKnobBounds;
    };
    PanelLayerCache panelLayerCache;

    // Last, so that it goes first: a pending check is abandoned without waiting.
    std::unique_ptr<zoro::UpdateCheckJob> updateCheckJob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZororevaVevuAudioProcessorEditor)
};
