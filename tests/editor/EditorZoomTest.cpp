/*
 * Checks that zooming scales the whole editor by a transform while its own bounds stay 890 x 310,
 * and that the host window takes the resulting size. Zoom is chosen by clicking through the
 * settings panel or by applying preferences directly. The transform's scale is the user's zoom
 * times the scale the host asks for. Drawing is checked by comparing the host window with a fresh
 * drawing at the same scale.
 */
#include "EditorTestSupport.h"
#include "base/ComponentIds.h"

using namespace zoro;

namespace
{
using EditorTesting::countDifferingPixels;
using EditorTesting::EditorFixture;

class EditorZoom : public EditorFixture
{
protected:
    // SetUp() already opens the editor, so the flag has to be set before it runs.
    EditorZoom() { inHostWindow = true; }

    // The settings button toggles the panel, so the panel must be closed on entry; the last click
    // closes it again.
    void chooseZoom(int percent)
    {
        const auto* const found = std::find(kZoomPercentages.begin(), kZoomPercentages.end(), percent);
        ASSERT_NE(found, kZoomPercentages.end());
        const auto index = static_cast<size_t>(found - kZoomPercentages.begin());

        click(child(ComponentIds::kSettingsButton));
        click(child(ComponentIds::kZoomButtons[index]));
        click(child(ComponentIds::kSettingsButton));
    }

    juce::Rectangle<int> hostSize() const { return hostWindow.getLocalBounds(); }
};

TEST_F(EditorZoom, ASizeScalesTheWholeEditorAndTheHostWindowFollows)
{
    EXPECT_EQ(hostSize(), juce::Rectangle<int>(890, 310));
    EXPECT_TRUE(button(ComponentIds::kZoomButtons[0]).getToggleState());

    struct Case
    {
        int percent;
        juce::Rectangle<int> window; // every device pixel the editor touches
    };

    // Partial pixels count as whole ones: 890 * 1.25 = 1112.5 gives 1113, and 310 * 1.25 = 387.5
    // gives 388. Ending at 100 also covers the way back to the default size.
    for (const auto& c :
         {Case{200, {1780, 620}}, Case{125, {1113, 388}}, Case{150, {1335, 465}}, Case{100, {890, 310}}})
    {
        chooseZoom(c.percent);
        EXPECT_EQ(hostSize(), c.window) << c.percent;
        EXPECT_EQ(editor->getLocalBounds(), juce::Rectangle<int>(890, 310))
            << "the editor keeps its own size";
        EXPECT_EQ(editor->getPreferences().zoomPercent, c.percent);

        for (size_t i = 0; i < kZoomPercentages.size(); ++i)
            EXPECT_EQ(button(ComponentIds::kZoomButtons[i]).getToggleState(),
                      kZoomPercentages[i] == c.percent);
    }

    // The choice is the user's: the next editor opens at it.
    chooseZoom(150);
    EXPECT_EQ(loadEditorPreferences(preferencesFile()).zoomPercent, 150);
    openEditor();
    EXPECT_EQ(hostSize(), juce::Rectangle<int>(1335, 465));
}

TEST_F(EditorZoom, CombinesWithTheScaleTheHostAsksFor)
{
    editor->setScaleFactor(1.5f);
    EXPECT_EQ(editor->getTransform(), juce::AffineTransform::scale(1.5f));
    EXPECT_EQ(hostSize(), juce::Rectangle<int>(1335, 465));

    chooseZoom(200);
    // 1.5 from the host times 2 from the user is 3, so 890 x 310 becomes 2670 x 930.
    EXPECT_EQ(editor->getTransform(), juce::AffineTransform::scale(3.0f));
    EXPECT_EQ(hostSize(), juce::Rectangle<int>(2670, 930));

    editor->setScaleFactor(1.0f);
    EXPECT_EQ(editor->getTransform(), juce::AffineTransform::scale(2.0f));

    chooseZoom(100);
    EXPECT_TRUE(editor->getTransform().isIdentity());
    EXPECT_EQ(hostSize(), juce::Rectangle<int>(890, 310));

    // A scale no host means (zero, negative, NaN) is taken as 1.
    for (const auto scale : {0.0f, -2.0f, std::nanf("")})
    {
        editor->setScaleFactor(scale);
        EXPECT_TRUE(editor->getTransform().isIdentity()) << scale;
    }
}

// The cached pictures are drawn at the scale of the pixels they land on, so what the host window shows
// is, pixel for pixel, the editor drawn afresh at that scale.
TEST_F(EditorZoom, AZoomedFrameIsPixelForPixelAFreshDrawing)
{
    struct Case
    {
        int percent;
        bool meters;
        bool settingsOpen;
    };

    for (const auto& c : {Case{125, false, false}, Case{200, false, false}, Case{125, true, false},
                          Case{200, true, false}, Case{150, true, false}, Case{125, false, true}})
    {
        editor->applyPreferences({c.meters, c.percent});
        // The first learn button's visibility tells whether the settings panel is open, so the
        // click toggles the panel only when its state differs from the case.
        if (c.settingsOpen != child(ComponentIds::kMidiLearnButtons[0]).isVisible())
            click(child(ComponentIds::kSettingsButton));

        const auto scale = static_cast<float>(c.percent) / 100.0f;
        const auto shown = hostSnapshot();
        EXPECT_EQ(shown.getBounds(), hostSize());
        EXPECT_EQ(countDifferingPixels(shown, freshDrawing(scale)), 0)
            << c.percent << " %" << (c.meters ? ", meters on" : "") << (c.settingsOpen ? ", settings" : "");
    }
}
} // namespace
