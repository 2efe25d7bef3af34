// Paints the editor and every control of the look and feel into PNG files without a window:
//   zororeva-vevu-screenshots OUTPUT_FOLDER [PREFIX]
// writes PREFIXfront-panel.png, PREFIXsettings-panel.png and PREFIXupdate-banner.png, and the control
// sheets (ControlSheets.h). Run it once where the assets are found and once where none is (PREFIX
// "no-assets-") to see both pictures.

#include "ControlSheets.h"
#include "base/ComponentIds.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "update/UpdateCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>

using namespace zoro;

namespace
{
bool writePng(juce::Component& component, const juce::File& file)
{
    return writePngFile(component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f), file);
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

    std::unique_ptr<ZororevaVevuAudioProcessorEditor> editor(
        dynamic_cast<ZororevaVevuAudioProcessorEditor*>(processor.createEditorIfNeeded()));

    if (editor == nullptr)
    {
        std::fprintf(stderr, "screenshots: the processor made no editor\n");
        return 1;
    }

    bool ok = writePng(*editor, folder.getChildFile(prefix + "front-panel.png"));

    click(*editor, ComponentIds::kSettingsButton);
    ok = writePng(*editor, folder.getChildFile(prefix + "settings-panel.png")) && ok;
    click(*editor, ComponentIds::kSettingsButton);

    editor->applyUpdateCheckResult({true, "0.2.0"});
    ok = writePng(*editor, folder.getChildFile(prefix + "update-banner.png")) && ok;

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
