// Paints the editor and every control of the look and feel into PNG files without a window:
//   zororeva-vevu-screenshots OUTPUT_FOLDER [PREFIX]
// writes PREFIXfront-panel.png, PREFIXsettings-panel.png and PREFIXupdate-banner.png as the editor
// opens, then PREFIXfront-panel-meters.png with the meters on while programme material plays,
// PREFIXeditor-200.png, the same at 200 % as a host window shows it, and the control sheets
// (ControlSheets.h). Run it once where the assets are found and once where none is (PREFIX
// "no-assets-") to see both pictures. The user's own editor preferences are neither used nor changed.

#include "ControlSheets.h"
#include "base/ComponentIds.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "update/UpdateCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace zoro;

namespace
{
bool writePng(juce::Component& component, const juce::File& file)
{
    return writePngFile(component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f), file);
}

// A 120 BPM kick and bass line with a little noise, peaking near -3 dBFS: enough for the compressor to
// work and the meters to move.
void renderProgramme(juce::AudioBuffer<float>& block, double sampleRate, juce::int64 start)
{
    constexpr double twoPi = 6.283185307179586;
    juce::Random noise(start);

    for (int n = 0; n < block.getNumSamples(); ++n)
    {
        const auto t = static_cast<double>(start + n) / sampleRate;
        const auto beat = std::fmod(t, 0.5);
        const auto kick = 0.6 * std::exp(-beat / 0.15) *
                          std::sin(twoPi * (45.0 * beat + 2.0 * (1.0 - std::exp(-beat / 0.03))));
        const auto bass = 0.25 * std::sin(twoPi * 55.0 * t);
        const auto value = static_cast<float>(kick + bass + 0.03 * (noise.nextDouble() * 2.0 - 1.0));

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            block.setSample(channel, n, value);
    }
}

// Plays the programme through the processor for the given time, ticking the editor's meters every
// 16 ms of audio as their timers would.
void play(ZororevaVevuAudioProcessor& processor, juce::Component& editor, double seconds)
{
    constexpr double sampleRate = 48000.0;
    constexpr int tickSamples = 768; // 16 ms
    juce::AudioBuffer<float> block(2, tickSamples);
    juce::MidiBuffer midi;

    for (juce::int64 start = 0; start < static_cast<juce::int64>(seconds * sampleRate); start += tickSamples)
    {
        renderProgramme(block, sampleRate, start);
        processor.processBlock(block, midi);

        for (auto* child : editor.getChildren())
            if (auto* timer = dynamic_cast<juce::Timer*>(child); timer != nullptr && child->isVisible())
                timer->timerCallback();
    }
}

// The editor as a host window holds it, at the size its zoom gives.
juce::Image snapshotInHostWindow(juce::Component& editor)
{
    juce::Component window;
    window.addAndMakeVisible(editor);
    window.setSize(editor.getBoundsInParent().getWidth(), editor.getBoundsInParent().getHeight());
    const auto image = window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f);
    window.removeChildComponent(&editor);
    return image;
}

// Clicks a button the way the editor sees a click and lets the message loop deliver it.
void click(juce::Component& editor, const char* componentId)
{
    if (auto* button = dynamic_cast<juce::Button*>(editor.findChildWithID(componentId)))
    {
        button->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
}

int run(const juce::File& folder, const juce::String& prefix)
{
    if (!folder.createDirectory())
    {
        std::fprintf(stderr, "screenshots: cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    ZororevaVevuAudioProcessor processor;
    processor.setCurrentProgram(0);
    processor.setPlayConfigDetails(2, 2, 48000.0, 768);
    processor.prepareToPlay(48000.0, 768);

    std::unique_ptr<ZororevaVevuAudioProcessorEditor> editor(
        dynamic_cast<ZororevaVevuAudioProcessorEditor*>(processor.createEditorIfNeeded()));

    if (editor == nullptr)
    {
        std::fprintf(stderr, "screenshots: the processor made no editor\n");
        return 1;
    }

    // The pictures show the editor as it opens for a new user, whatever this user chose.
    editor->applyPreferences({});

    bool ok = writePng(*editor, folder.getChildFile(prefix + "front-panel.png"));

    click(*editor, ComponentIds::kSettingsButton);
    ok = writePng(*editor, folder.getChildFile(prefix + "settings-panel.png")) && ok;
    click(*editor, ComponentIds::kSettingsButton);

    editor->applyUpdateCheckResult({true, "0.2.0"});
    ok = writePng(*editor, folder.getChildFile(prefix + "update-banner.png")) && ok;
    editor->applyUpdateCheckResult({});

    // Stopped on a kick, while the compressor holds it down.
    editor->applyPreferences({true, 100});
    play(processor, *editor, 2.06);
    ok = writePng(*editor, folder.getChildFile(prefix + "front-panel-meters.png")) && ok;

    editor->applyPreferences({true, 200});
    ok = writePngFile(snapshotInHostWindow(*editor), folder.getChildFile(prefix + "editor-200.png")) && ok;

    editor->applyPreferences({});
    if (auto* knob = dynamic_cast<juce::Slider*>(editor->findChildWithID(ComponentIds::kCompressKnob)))
        ok = writeControlSheets(*knob, folder, prefix) && ok;
    else
        ok = false;

    processor.editorBeingDeleted(editor.get());
    editor.reset();
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: zororeva-vevu-screenshots OUTPUT_FOLDER [PREFIX]\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    return run(folder, argc == 3 ? juce::String(argv[2]) : juce::String());
}
