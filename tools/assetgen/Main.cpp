// Generates the product's artwork into an asset folder. Usage:
//   zororeva-vevu-assetgen OUTPUT_FOLDER [DISPLAY_FONT_FILE]
//   zororeva-vevu-assetgen --contact-sheet OUTPUT_PNG
// The display font (a semi-bold TrueType face) is only used to outline the wordmark's letters. The
// contact sheet shows the editor and the artwork as the product finds them.

#include "ArtOutput.h"
#include "ContactSheet.h"
#include "Knobs.h"
#include "Textures.h"
#include "Vectors.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// Frame sides are about 1.8 times the drawn size on the panel (0.58 of the knob's diameter: 62 px
// for the big knobs, 55 px for the small ones), sharp on high-density displays while keeping the
// strips small.
constexpr int kBigKnobFrameSide = 112;
constexpr int kSmallKnobFrameSide = 100;
// This leaves 98 steps for the 324-degree scale, about 3.3 degrees a frame.
constexpr int kMappedKnobFrames = 101;
constexpr int kMoogishKnobFrameSide = 96;
// Here 47 steps cover the same 324 degrees, about 6.9 degrees a frame.
constexpr int kMoogishKnobFrames = 48;
constexpr int kLedFrameSide = 64;
constexpr int kRedDotFrameSide = 32;
constexpr int kPowerSwitchFrameSide = 100;

#ifndef ZORO_DISPLAY_FONT_FILE
// Used when the build defines no path of its own, and then just when the command line names no
// font.
#define ZORO_DISPLAY_FONT_FILE "/usr/share/fonts/truetype/manrope/Manrope-SemiBold.ttf"
#endif

juce::MemoryBlock textBytes(const juce::String& text)
{
    // The length counts UTF-8 bytes, not characters, and leaves out the terminating zero, so none
    // ends up in the SVG files.
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

int usage()
{
    std::cerr << "usage: zororeva-vevu-assetgen OUTPUT_FOLDER [DISPLAY_FONT_FILE]\n"
                 "       zororeva-vevu-assetgen --contact-sheet OUTPUT_PNG\n";
    // Exit code 2 marks a wrong command line; the failures further down return 1.
    return 2;
}

int writeContactSheet(const juce::File& target)
{
    // The snapshot creates real JUCE components, which need the message manager running. This
    // object has to live until makeContactSheet has returned; generating the artwork does without
    // it.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return ArtOutput::writeFile(target, ArtOutput::encodePng(makeContactSheet())) ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Tested before the check below, which would reject this argument for its leading dash.
    if (argc == 3 && juce::String(argv[1]) == "--contact-sheet")
        return writeContactSheet(cwd.getChildFile(juce::String::fromUTF8(argv[2])));
    // Refusing a leading dash catches mistyped options, and --contact-sheet without a target,
    // before they become folder names. A folder whose name does start with a dash can be given as
    // ./-name.
    if (argc < 2 || argc > 3 || juce::String(argv[1]).startsWith("-"))
        return usage();

    const auto output = cwd.getChildFile(juce::String::fromUTF8(argv[1]));
    // getChildFile returns an absolute path unchanged, so the built-in font path and relative
    // arguments both work here.
    const auto fontFile =
        cwd.getChildFile(juce::String::fromUTF8(argc == 3 ? argv[2] : ZORO_DISPLAY_FONT_FILE));

    juce::MemoryBlock fontData;
    // The font is read and parsed before the output folder is created, so a bad font leaves the
    // disk as it was.
    if (!fontFile.existsAsFile() || !fontFile.loadFileAsData(fontData) || fontData.isEmpty())
    {
        std::cerr << "zororeva-vevu-assetgen: cannot read the display font " << fontFile.getFullPathName()
                  << "\n";
        return 1;
    }
    const auto displayTypeface =
        juce::Typeface::createSystemTypefaceFor(fontData.getData(), fontData.getSize());
    if (displayTypeface == nullptr)
    {
        std::cerr << "zororeva-vevu-assetgen: not a font file: " << fontFile.getFullPathName() << "\n";
        return 1;
    }

    // An existing folder counts as success, so artwork can be regenerated over an earlier set.
    if (!output.createDirectory())
    {
        std::cerr << "zororeva-vevu-assetgen: cannot create " << output.getFullPathName() << "\n";
        return 1;
    }

    using namespace ArtOutput;
    // The && chain stops at the first failed write: the later artwork is not even rendered, and
    // files already written stay in place. writeFile has printed the path by then, so the exit
    // code is all that remains to be set.
    const bool written =
        writeFile(output.getChildFile("panel_brushed_gold.png"), encodePng(Textures::makeBrushedGold())) &&
        writeFile(output.getChildFile("panel_dark_texture.png"), encodePng(Textures::makeDarkGlass())) &&
        writeFile(output.getChildFile("side_wood.png"), encodePng(Textures::makeSideWood())) &&
        writeFile(output.getChildFile("hise_knob_big.png"),
                  encodePng(Knobs::makeMappedKnobStrip(kBigKnobFrameSide, kMappedKnobFrames))) &&
        writeFile(output.getChildFile("hise_knob_small.png"),
                  encodePng(Knobs::makeMappedKnobStrip(kSmallKnobFrameSide, kMappedKnobFrames))) &&
        writeFile(output.getChildFile("moogish_knob.knob"),
                  encodeKnobFile(Knobs::makeMoogishKnobStrip(kMoogishKnobFrameSide, kMoogishKnobFrames))) &&
        writeFile(output.getChildFile("Dual_LED.knob"),
                  encodeKnobFile(Knobs::makeDualLedStrip(kLedFrameSide))) &&
        writeFile(output.getChildFile("Red_Dot_Indicator.knob"),
                  encodeKnobFile(Knobs::makeRedDotStrip(kRedDotFrameSide))) &&
        writeFile(output.getChildFile("power_bypass.knob"),
                  encodeKnobFile(Knobs::makePowerSwitchStrip(kPowerSwitchFrameSide))) &&
        writeFile(output.getChildFile("zororeva_vevu.svg"),
                  textBytes(Vectors::makeProductLogoSvg(displayTypeface))) &&
        writeFile(output.getChildFile("brand_mark.svg"), textBytes(Vectors::makeBrandMarkSvg())) &&
        writeFile(output.getChildFile("settings.svg"), textBytes(Vectors::makeSettingsIconSvg()));

    return written ? 0 : 1;
}
