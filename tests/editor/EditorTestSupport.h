#pragma once

#include "ScratchFolder.h"
#include "editor/EditorFrameCache.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace EditorTesting
{
// Output the editor takes for a vector device: it draws every layer instead of copying a picture.
class DirectRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
    bool isVectorDevice() const override { return true; }
};

// A plug-in host's window round the editor: it takes the size the editor's transform gives (as the
// VST3 wrapper and the standalone window do) and paints the editor as a child, through its frame
// cache.
class HostWindow : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    void childBoundsChanged(juce::Component* child) override;
    void hold(juce::Component& editor);
};

// A prepared processor and its editor, shown in a desktop window so that mouse events can be
// injected through the window's peer. Each test has a home folder of its own, so the editor opens with
// the default preferences and what it saves stays in the test.
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The editor preferences file in the test's home folder.
    juce::File preferencesFile() const;

    // Builds the editor (again); state set on the processor beforehand is what the new editor sees.
    // On the desktop of its own, or in a host window when inHostWindow is set.
    void openEditor();
    void closeEditor();

    juce::Component& child(const char* componentId);
    juce::Button& button(const char* componentId);
    // The caption or learn label added right after the component with this ID.
    juce::Label& labelAfter(const char* componentId);
    IOLevelMeterComponent& meter();
    GainReductionMeterComponent& gainReductionMeter();

    // A press and release at a point of the editor, delivered through the window's peer.
    void clickAt(juce::Point<int> editorPosition);
    void click(juce::Component& component);

    // Runs one block through the processor with the given MIDI.
    void processBlock(const juce::MidiBuffer& midi = {});

    float parameterValue(const char* parameterId) const;
    void setParameterValue(const char* parameterId, float plainValue);

    // The window as the editor paints it into an ARGB image at its own pixel scale.
    juce::Image snapshot();
    // The editor drawn afresh, every layer and child, at a scale (in device pixels, as a window at that
    // scale shows it), with none of its cached pictures.
    juce::Image freshDrawing(float scale);
    // The host window as it paints the editor: through the editor's frame cache and layer cache.
    juce::Image hostSnapshot();
    // The editor's frame cache.
    zoro::EditorFrameCache& frameCache();

    ZororevaVevuAudioProcessor processor;
    std::unique_ptr<ZororevaVevuAudioProcessorEditor> editor;
    bool inHostWindow = false;
    HostWindow hostWindow;

private:
    juce::int64 nextEventTimeMs = 1000;
    std::unique_ptr<zoro::test::ScratchFolder> home;
    juce::String previousHome;
};

// The number of pixels in which two images of one size differ (all of them when the sizes differ).
int countDifferingPixels(const juce::Image& a, const juce::Image& b);

// Waits, running the message loop, until the condition holds or the time is up.
bool runMessageLoopUntil(const std::function<bool()>& condition, int timeoutMs);
} // namespace EditorTesting
