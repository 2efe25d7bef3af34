// The editor repaints its whole 890 x 310 window every 33 ms; each figure is one such frame painted
// with the software renderer on the calling thread, after a first frame that loads the assets.

#include "base/ComponentIds.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

using namespace zoro;

namespace
{
enum class Frame
{
    wholeWindow,  // the editor's own layers and every child, as a repaint draws them
    editorLayers, // the editor's paint() alone: ground, cheeks and the panel
    layersDrawn   // the same, drawn afresh instead of copied from the editor's cached picture
};

// Output the editor treats as a vector device, so it draws its layers instead of copying them.
class DirectRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
    bool isVectorDevice() const override { return true; }
};

struct EditorBench
{
    explicit EditorBench(bool settingsPanel)
        : editor(dynamic_cast<ZororevaVevuAudioProcessorEditor*>(processor.createEditorIfNeeded()))
    {
        if (settingsPanel)
            if (auto* button =
                    dynamic_cast<juce::Button*>(editor->findChildWithID(ComponentIds::kSettingsButton)))
                editor->buttonClicked(button);
    }

    ~EditorBench() { processor.editorBeingDeleted(editor.get()); }

    void paint(Frame frame)
    {
        if (frame == Frame::layersDrawn)
        {
            DirectRenderer renderer(image);
            juce::Graphics g(renderer);
            editor->paint(g);
            return;
        }

        juce::Graphics g(image);

        if (frame == Frame::wholeWindow)
            editor->paintEntireComponent(g, true);
        else
            editor->paint(g);
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    ZororevaVevuAudioProcessor processor;
    std::unique_ptr<ZororevaVevuAudioProcessorEditor> editor;
    juce::Image image{juce::Image::ARGB, 890, 310, true, juce::SoftwareImageType()};
};

void paintFrames(benchmark::State& state, bool settingsPanel, Frame frame)
{
    EditorBench bench(settingsPanel);
    bench.paint(frame);

    for (auto _ : state)
    {
        bench.paint(frame);
        benchmark::DoNotOptimize(bench.image.getPixelAt(445, 155));
    }

    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FrontPanelWholeWindow(benchmark::State& state)
{
    paintFrames(state, false, Frame::wholeWindow);
}
void BM_FrontPanelEditorLayers(benchmark::State& state)
{
    paintFrames(state, false, Frame::editorLayers);
}
void BM_FrontPanelLayersDrawn(benchmark::State& state)
{
    paintFrames(state, false, Frame::layersDrawn);
}
void BM_SettingsPanelWholeWindow(benchmark::State& state)
{
    paintFrames(state, true, Frame::wholeWindow);
}
} // namespace

BENCHMARK(BM_FrontPanelWholeWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontPanelEditorLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontPanelLayersDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsPanelWholeWindow)->Unit(benchmark::kMillisecond);
