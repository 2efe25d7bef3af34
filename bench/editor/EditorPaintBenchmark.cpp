// The editor repaints its whole window every 33 ms; each figure is one such frame painted with the
// software renderer on the calling thread, after a first frame that loads the assets, at a zoom (arg 0:
// 100, 125 and 200 % for the first two and the layers, 100 and 200 % for the others) with the meters off or
// on (arg 1):
// - WholeWindowDrawn: every child drawn afresh over the cached panel layers, as a window on the
//   desktop of its own paints the editor (and as every frame was painted before the frame cache);
// - IdleFromPicture: a host window round the editor, nothing moving: the frame cache's copy;
// - MetersMoving: the same while audio plays, so the meters draw themselves into the picture;
// - LayersDrawn: the editor's own layers drawn afresh, what the layer cache saves.
// The counter frames_per_s is the rate; ms per frame is the Time column.

#include "base/ComponentIds.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

using namespace zoro;

namespace
{
enum class Frame
{
    wholeWindowDrawn,
    idleFromPicture,
    metersMoving,
    layersDrawn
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
    EditorBench(bool settingsPanel, int zoomPercent, bool meters)
        : editor(dynamic_cast<ZororevaVevuAudioProcessorEditor*>(processor.createEditorIfNeeded()))
    {
        processor.setPlayConfigDetails(2, 2, 48000.0, 256);
        processor.prepareToPlay(48000.0, 256);
        editor->applyPreferences({meters, zoomPercent});

        if (settingsPanel)
            if (auto* button =
                    dynamic_cast<juce::Button*>(editor->findChildWithID(ComponentIds::kSettingsButton)))
                editor->buttonClicked(button);

        window.addAndMakeVisible(*editor);
        window.setSize(editor->getBoundsInParent().getWidth(), editor->getBoundsInParent().getHeight());
        image = juce::Image(juce::Image::ARGB, window.getWidth(), window.getHeight(), true,
                            juce::SoftwareImageType());
        scale = static_cast<float>(zoomPercent) / 100.0f;
    }

    ~EditorBench()
    {
        window.removeChildComponent(editor.get());
        processor.editorBeingDeleted(editor.get());
    }

    // 16 ms of a loud tone, and the meters' and the editor's ticks.
    void playAndTick()
    {
        juce::AudioBuffer<float> block(2, 256);
        juce::MidiBuffer midi;
        for (int b = 0; b < 3; ++b, ++blocks)
        {
            for (int n = 0; n < 256; ++n)
                for (int channel = 0; channel < 2; ++channel)
                    block.setSample(
                        channel, n,
                        0.7f * std::sin(0.05f * static_cast<float>(blocks * 256 + n)) *
                            (0.6f + 0.4f * std::sin(0.0004f * static_cast<float>(blocks * 256 + n))));
            processor.processBlock(block, midi);
        }

        for (auto* child : editor->getChildren())
            if (auto* timer = dynamic_cast<juce::Timer*>(child); timer != nullptr && child->isVisible())
                timer->timerCallback();

        editor->timerCallback();
    }

    void paint(Frame frame)
    {
        switch (frame)
        {
            case Frame::wholeWindowDrawn:
            {
                juce::Graphics g(image);
                g.addTransform(juce::AffineTransform::scale(scale));
                editor->paintEntireComponent(g, true);
                return;
            }
            case Frame::metersMoving:
                playAndTick();
                break;
            case Frame::idleFromPicture:
                editor->timerCallback();
                break;
            case Frame::layersDrawn:
            {
                DirectRenderer renderer(image);
                juce::Graphics g(renderer);
                g.addTransform(juce::AffineTransform::scale(scale));
                editor->paint(g);
                return;
            }
        }

        juce::Graphics g(image);
        window.paintEntireComponent(g, true);
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    ZororevaVevuAudioProcessor processor;
    std::unique_ptr<ZororevaVevuAudioProcessorEditor> editor;
    juce::Component window;
    juce::Image image;
    float scale = 1.0f;
    int blocks = 0;
};

void paintFrames(benchmark::State& state, bool settingsPanel, Frame frame)
{
    EditorBench bench(settingsPanel, static_cast<int>(state.range(0)), state.range(1) != 0);
    bench.paint(frame);

    for (auto _ : state)
    {
        bench.paint(frame);
        benchmark::DoNotOptimize(bench.image.getPixelAt(445, 155));
    }

    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FrontPanelWholeWindowDrawn(benchmark::State& state)
{
    paintFrames(state, false, Frame::wholeWindowDrawn);
}
void BM_FrontPanelIdleFromPicture(benchmark::State& state)
{
    paintFrames(state, false, Frame::idleFromPicture);
}
void BM_FrontPanelMetersMoving(benchmark::State& state)
{
    paintFrames(state, false, Frame::metersMoving);
}
void BM_FrontPanelLayersDrawn(benchmark::State& state)
{
    paintFrames(state, false, Frame::layersDrawn);
}
void BM_SettingsPanelWholeWindowDrawn(benchmark::State& state)
{
    paintFrames(state, true, Frame::wholeWindowDrawn);
}

void zoomAndMeters(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"zoom", "meters"})->Unit(benchmark::kMillisecond);
    for (const auto zoom : {100, 125, 200})
        for (const auto meters : {0, 1})
            benchmark->Args({zoom, meters});
}
} // namespace

BENCHMARK(BM_FrontPanelWholeWindowDrawn)->Apply(zoomAndMeters);
BENCHMARK(BM_FrontPanelIdleFromPicture)->Apply(zoomAndMeters);
BENCHMARK(BM_FrontPanelMetersMoving)
    ->ArgNames({"zoom", "meters"})
    ->Args({100, 1})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontPanelLayersDrawn)
    ->ArgNames({"zoom", "meters"})
    ->Args({100, 0})
    ->Args({125, 0})
    ->Args({200, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsPanelWholeWindowDrawn)
    ->ArgNames({"zoom", "meters"})
    ->Args({100, 0})
    ->Args({200, 0})
    ->Unit(benchmark::kMillisecond);
