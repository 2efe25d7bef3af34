#pragma once

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace EditorTesting
{
// A prepared processor and its editor, shown in a desktop window so that mouse events can be
// injected through the window's peer.
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the editor (again); state set on the processor beforehand is what the new editor sees.
    void openEditor();
    void closeEditor();

    juce::Component& child(const char* componentId);
    juce::Button& button(const char* componentId);
    // The caption or learn label added right after the component with this ID.
    juce::Label& labelAfter(const char* componentId);
    IOLevelMeterComponent& meter();

    // A press and release at a point of the editor, delivered through the window's peer.
    void clickAt(juce::Point<int> editorPosition);
    void click(juce::Component& component);

    // Runs one block through the processor with the given MIDI.
    void processBlock(const juce::MidiBuffer& midi = {});

    float parameterValue(const char* parameterId) const;
    void setParameterValue(const char* parameterId, float plainValue);

    // The window as the editor paints it into an ARGB image at its own pixel scale.
    juce::Image snapshot();

    ZororevaVevuAudioProcessor processor;
    std::unique_ptr<ZororevaVevuAudioProcessorEditor> editor;

private:
    juce::int64 nextEventTimeMs = 1000;
};

// Waits, running the message loop, until the condition holds or the time is up.
bool runMessageLoopUntil(const std::function<bool()>& condition, int timeoutMs);
} // namespace EditorTesting
