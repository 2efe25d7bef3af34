#include "editor/EditorLayout.h"

#include "base/KnobTable.h"

namespace zoro::EditorLayout
{
PanelGeometry panelGeometry(int width, int height)
{
    PanelGeometry geometry;
    geometry.panelWidth = std::max(0, width - 48);
    geometry.panelHeight = std::max(0, height);
    geometry.innerHeight = std::max(0, height - 20);
    geometry.screenWidth = std::max(0, geometry.panelWidth - 28);

    // The band takes 44 % of the inner height (at least 130 pixels), less 4 for the screen's shadow.
    const auto bandShare =
        std::max(130, static_cast<int>(static_cast<float>(geometry.innerHeight) * 0.44f)) - 4;
    geometry.screenHeight = geometry.innerHeight >= bandShare ? geometry.innerHeight - bandShare : 0;

    const auto bandStart = std::min(geometry.innerHeight, geometry.screenHeight + 6);
    geometry.bandTop = bandStart + 10;
    geometry.bandHeight = geometry.innerHeight - bandStart;
    return geometry;
}

FrontPanelLayout frontPanelLayout(int width, int height)
{
    const auto geometry = panelGeometry(width, height);
    const auto bandTop = geometry.bandTop;
    const auto bandHeight = geometry.bandHeight;

    FrontPanelLayout layout;
    layout.presetBox = {38 + std::max(0, (std::max(width - 48, 28) - 236) / 2), geometry.screenHeight - 40,
                        208, 30};
    layout.bypassLed = {50, bandTop + std::max(0, (bandHeight - 30) / 2), 30, 30};
    layout.powerKnob = {layout.bypassLed.getRight() - 2, bandTop + std::max(0, (bandHeight - 51) / 2), 51,
                        51};

    const auto rowTop = bandTop + std::max(0, (bandHeight - 132) / 2);
    const auto rowX = std::max(0, (std::max(0, width - 48) - 760) / 2);

    // Knob index order; the four processing knobs run compress, punch, crush, mix from the left
    // and the smaller input and output knobs sit together on the right, 6 pixels lower.
    constexpr std::array<int, kNumKnobs> knobX{{590, 106, 220, 334, 677, 448}};

    for (size_t i = 0; i < knobX.size(); ++i)
    {
        const auto small = kKnobTable[i].size == KnobSize::small;
        const auto size = small ? 100 : 112;
        const auto x = rowX + knobX[i];
        layout.knobs[i] = {x, rowTop + (small ? 21 : 15), size, size};
        layout.captions[i] = {x, rowTop + 15, size, 16};
    }

    return layout;
}

MeterLayout meterLayout(int width, int height)
{
    const auto geometry = panelGeometry(width, height);
    const auto screen = geometry.screen();
    const auto logo = logoBounds(geometry).toNearestInt();
    const auto front = frontPanelLayout(width, height);

    // Clear of the logo, or of the wider product name drawn in its place when the logo is missing: both
    // stay within 150 pixels of the window's middle.
    MeterLayout layout;
    const auto left = screen.getX() + 18;
    const auto right = std::min(logo.getX() - 18, screen.getCentreX() - 150);
    layout.gainReduction = {left, logo.getCentreY() - 25, std::max(0, right - left), 50};

    // Centred over the input and output knobs, its two 50-pixel columns (IN over INPUT, OUT over
    // OUTPUT) 16 apart.
    const auto knobsCentre =
        (front.knobs[inputGainIndex].getCentreX() + front.knobs[outputGainIndex].getCentreX()) / 2;
    layout.levels = {knobsCentre - 60, screen.getY() + 12, 120, std::max(0, screen.getHeight() - 24)};
    return layout;
}

juce::Rectangle<int> settingsButtonBounds(int width)
{
    return {width - 21, 10, 18, 18};
}

LearnRowsLayout learnRowsLayout(int height)
{
    // The rows sit below the title, the subheading and the hint of the settings panel, each of
    // which gives way when the window is too short.
    const auto available = std::max(0, height - 32);
    const auto head = std::min(available, 44);
    const auto rest = available - head;
    const auto sub = std::min(rest, 22);
    const auto body = std::min(rest, 170) - sub;
    const auto gap1 = std::min(body, 20);
    const auto gap2 = std::min(body - gap1, 10);
    const auto firstTop = 16 + head + sub + gap1 + gap2;

    LearnRowsLayout layout;
    constexpr int rowsPerColumn = kNumKnobs / 2;

    for (int i = 0; i < kNumKnobs; ++i)
    {
        const auto top = firstTop + 36 * (i % rowsPerColumn);
        const auto columnX = i < rowsPerColumn ? 0 : 218;
        const auto index = static_cast<size_t>(i);
        layout.labels[index] = {44 + columnX, top, 130, 28};
        layout.buttons[index] = {182 + columnX, top + 3, 60, 22};
    }

    return layout;
}

DisplayRowLayout displayRowLayout(int height)
{
    const auto rows = learnRowsLayout(height);
    const auto headingTop = rows.labels[kNumKnobs - 1].getBottom() + 8;
    const auto rowTop = headingTop + 18;

    // The same columns as the learn rows.
    DisplayRowLayout layout;
    layout.heading = {44, headingTop, 348, 16};
    layout.metersLabel = {44, rowTop, 130, 28};
    layout.metersSwitch = {182, rowTop + 3, 60, 22};
    layout.zoomLabel = {262, rowTop, 130, 28};

    for (size_t i = 0; i < layout.zoomButtons.size(); ++i)
        layout.zoomButtons[i] = {400 + 48 * static_cast<int>(i), rowTop + 3, 44, 22};

    return layout;
}

SettingsTextLayout settingsTextLayout(int width, int height)
{
    const auto textWidth = std::max(0, width - 88);
    const auto available = std::max(0, height - 32);
    const auto titleHeight = std::min(available, 28);
    const auto gap = std::min(available - titleHeight, 16);
    const auto rest = available - titleHeight - gap;
    const auto blockTop = 16 + titleHeight + gap;
    const auto subheadingHeight = std::min(rest, 22);
    const auto footerHeight = std::min(available, 14);

    SettingsTextLayout layout;
    layout.title = {44, 16, textWidth, titleHeight};
    layout.subheading = {44, blockTop, textWidth, subheadingHeight};
    layout.hint = {44, blockTop + subheadingHeight, textWidth,
                   std::min(std::min(rest, 170) - subheadingHeight, 20)};
    layout.footer = {44, std::max(height, 32) - 16 - footerHeight, textWidth, footerHeight};
    return layout;
}

juce::Rectangle<int> leftCheekBounds(int width, int height)
{
    return {0, 0, std::min(24, width), height};
}

juce::Rectangle<int> rightCheekBounds(int width, int height)
{
    const auto rightWidth = std::min(24, width - leftCheekBounds(width, height).getWidth());
    return {width - rightWidth, 0, rightWidth, height};
}

juce::Rectangle<int> updateBannerBounds(int width)
{
    return {width - 190, 12, 150, 20};
}

juce::Rectangle<float> logoBounds(const PanelGeometry& geometry)
{
    const auto screenWidth = static_cast<float>(geometry.screenWidth);
    const auto screenHeight = static_cast<float>(geometry.screenHeight);
    const auto logoWidth = std::min(screenWidth - 32.0f, 200.0f);
    const auto logoHeight = screenHeight - 30.0f;

    // Centred a little left of and above the middle of the window, clear of the preset box.
    return {38.0f + screenWidth / 2.0f - 10.0f - logoWidth / 2.0f, 10.0f, logoWidth, logoHeight};
}

juce::Rectangle<float> brandMarkBounds(int width, int height)
{
    return {static_cast<float>(std::max(0, width - 48) - 6), static_cast<float>(height - 27), 20.0f, 20.0f};
}

std::optional<int> grooveX(juce::Rectangle<int> mixKnob, juce::Rectangle<int> inputKnob)
{
    const auto mixRight = mixKnob.getRight();
    const auto gap = inputKnob.getX() - mixRight;

    if (mixRight < 1 || gap <= 0)
        return std::nullopt;

    return mixRight + gap / 2;
}
} // namespace zoro::EditorLayout
