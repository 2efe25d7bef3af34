/*
 * Checks how SVG artwork is given the product's colours. recolourSvgTree rewrites fill and stroke
 * attributes in a parsed tree, and the asset passed with it selects which values are replaced and
 * by what tone. The table tests single values, the next test a nested tree, and the last two the
 * full path from a file to a drawable, including files that must give null.
 */
#include "AssetTestSupport.h"
#include "assets/AssetLoading.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace zoro;

namespace
{
using AssetLoading::VectorAsset;

// One attribute value and what it must become; "after" repeats "before" when the rule has to leave
// it alone, spaces included.
struct RecolourCase
{
    VectorAsset rule;
    const char* attribute;
    const char* before;
    const char* after;
};

constexpr auto kLogoTone = "#d8c39a";
constexpr auto kMarkTone = "#6f644f";

// For the logo, white matches in several spellings, ignoring case and outer spaces, but not with
// spaces inside rgb() or with half opacity. The brand mark also replaces currentColor. The
// settings icon is stricter about spelling: a stroke is kept only if it is exactly "none", so "
// none" is recoloured, and a fill changes for "currentColor" but not for "currentcolor".
const RecolourCase kRecolourCases[] = {
    {VectorAsset::productLogo, "fill", " WHITE ", kLogoTone},
    {VectorAsset::productLogo, "fill", "#FFF", kLogoTone},
    {VectorAsset::productLogo, "stroke", "#ffffff", kLogoTone},
    {VectorAsset::productLogo, "fill", "rgb(255,255,255)", kLogoTone},
    {VectorAsset::productLogo, "stroke", "\trgba(255,255,255,1)\n", kLogoTone},
    {VectorAsset::productLogo, "fill", "rgb(255, 255, 255)", "rgb(255, 255, 255)"},
    {VectorAsset::productLogo, "fill", "rgba(255,255,255,0.5)", "rgba(255,255,255,0.5)"},
    {VectorAsset::productLogo, "fill", "currentColor", "currentColor"},
    {VectorAsset::productLogo, "fill", " #fffffe ", " #fffffe "},
    {VectorAsset::brandMark, "fill", "currentColor", kMarkTone},
    {VectorAsset::brandMark, "stroke", " CurrentColor ", kMarkTone},
    {VectorAsset::brandMark, "fill", "White", kMarkTone},
    {VectorAsset::brandMark, "fill", "#000", "#000"},
    {VectorAsset::settingsIcon, "stroke", "black", kLogoTone},
    {VectorAsset::settingsIcon, "stroke", "currentColor", kLogoTone},
    {VectorAsset::settingsIcon, "stroke", "none", "none"},
    {VectorAsset::settingsIcon, "stroke", " none", kLogoTone},
    {VectorAsset::settingsIcon, "fill", "currentColor", kLogoTone},
    {VectorAsset::settingsIcon, "fill", "currentcolor", "currentcolor"},
    {VectorAsset::settingsIcon, "fill", "white", "white"},
};

TEST(SvgRecolouring, AppliesEachAssetsRuleToFillAndStroke)
{
    for (const auto& testCase : kRecolourCases)
    {
        juce::XmlElement element("path");
        element.setAttribute(testCase.attribute, testCase.before);
        AssetLoading::recolourSvgTree(element, testCase.rule);

        EXPECT_EQ(element.getStringAttribute(testCase.attribute), juce::String(testCase.after))
            << static_cast<int>(testCase.rule) << " " << testCase.attribute << "=\"" << testCase.before
            << "\"";
        // Recolouring must not add the attribute that was absent, for instance a stroke on a path
        // that has only a fill.
        EXPECT_EQ(element.getNumAttributes(), 1) << testCase.before;
    }
}

TEST(SvgRecolouring, WalksTheWholeTreeAndLeavesStylesAlone)
{
    // The path lies two groups deep, so handling only the root's direct children would miss it.
    const auto svg = juce::parseXML(R"(<svg xmlns="http://www.w3.org/2000/svg">
        <g fill="white"><g><path fill="#FFF" stroke="currentColor" style="fill:white"/></g></g>
        <circle stroke="white" fill="none"/></svg>)");
    ASSERT_NE(svg, nullptr);

    AssetLoading::recolourSvgTree(*svg, VectorAsset::productLogo);

    const auto* group = svg->getChildByName("g");
    const auto* path = group->getChildByName("g")->getChildByName("path");
    const auto* circle = svg->getChildByName("circle");
    EXPECT_EQ(group->getStringAttribute("fill"), kLogoTone);
    EXPECT_EQ(path->getStringAttribute("fill"), kLogoTone);
    // The logo's rule replaces white only, so currentColor stays.
    EXPECT_EQ(path->getStringAttribute("stroke"), "currentColor");
    EXPECT_EQ(path->getStringAttribute("style"), "fill:white");
    EXPECT_EQ(circle->getStringAttribute("stroke"), kLogoTone);
    EXPECT_EQ(circle->getStringAttribute("fill"), "none");
    EXPECT_FALSE(svg->hasAttribute("fill"));
}

TEST(SvgDrawables, AreDrawnInTheRecolouredTone)
{
    ScratchFolder scratch;
    const auto file =
        scratch.writeText("logo.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">
        <rect x="0" y="0" width="10" height="10" fill="#FFFFFF"/></svg>)");

    const auto drawable = AssetLoading::loadRecolouredDrawable(file, VectorAsset::productLogo);
    ASSERT_NE(drawable, nullptr);

    // Cleared to transparent, so the colour read below can only come from the drawing.
    juce::Image picture(juce::Image::ARGB, 10, 10, true);
    {
        // The inner block ends the graphics context before the pixels are read.
        juce::Graphics g(picture);
        drawable->drawWithin(g, {0.0f, 0.0f, 10.0f, 10.0f}, juce::RectanglePlacement::stretchToFit, 1.0f);
    }
    // The logo tone at full opacity, read at the centre, away from blended edges.
    EXPECT_EQ(picture.getPixelAt(5, 5), juce::Colour(0xffd8c39a));
}

TEST(SvgDrawables, MissingEmptyOrMalformedFilesGiveNull)
{
    ScratchFolder scratch;
    // The malformed file has an unclosed quote and fails to parse. The HTML one is well-formed
    // XML, so it must be refused for its root element instead.
    const juce::File files[] = {
        scratch.get().getChildFile("missing.svg"),
        scratch.writeText("empty.svg", ""),
        scratch.writeText("malformed.svg", "<svg><path d=\"M0 0L1 1/></svg>"),
        scratch.writeText("not-svg.svg", "<html><body/></html>"),
        scratch.get(),
    };

    for (const auto& file : files)
        for (const auto& row : AssetLoading::kVectorTable)
            EXPECT_EQ(AssetLoading::loadRecolouredDrawable(file, row.asset), nullptr) << file.getFileName();
}
} // namespace
