/*
 * Checks the two steps from a font file to a usable font. loadTypefaceFile gives null for a file
 * it cannot use, and makeFont turns null into the default sans-serif font, so a missing file still
 * yields text of the requested height, style and kerning.
 */
#include "AssetTestSupport.h"
#include "assets/AssetLoading.h"
#include "assets/Assets.h"

using namespace zoro;

namespace
{
TEST(Fonts, WithoutATypefaceFileTheDefaultTypefaceGetsHeightStyleAndKerning)
{
    for (const int styleFlags : {int(juce::Font::plain), int(juce::Font::bold)})
    {
        const auto font = AssetLoading::makeFont(nullptr, 12.0f, styleFlags, 0.02f);

        EXPECT_EQ(font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_FLOAT_EQ(font.getHeight(), 12.0f);
        EXPECT_EQ(font.isBold(), styleFlags == juce::Font::bold);
        EXPECT_FLOAT_EQ(font.getExtraKerningFactor(), 0.02f);
    }
}

TEST(Fonts, MissingOrEmptyFontFilesGiveNoTypeface)
{
    ScratchFolder scratch;
    EXPECT_EQ(AssetLoading::loadTypefaceFile(scratch.get().getChildFile("missing.otf")), nullptr);
    EXPECT_EQ(AssetLoading::loadTypefaceFile(scratch.write("empty.otf", juce::MemoryBlock())), nullptr);
    // A folder passed as the file must fail like a missing one.
    EXPECT_EQ(AssetLoading::loadTypefaceFile(scratch.get()), nullptr);
}

TEST(Fonts, AnInMemoryTypefaceIsKeptWhateverTheStyleFlags)
{
    // Any typeface object will do; the default one stands in for a face loaded from a file.
    const auto typeface = juce::Font(20.0f).getTypefacePtr();
    // A null here would send makeFont down its fallback path and the test would prove nothing.
    ASSERT_NE(typeface, nullptr);

    for (const int styleFlags :
         {int(juce::Font::plain), int(juce::Font::bold), juce::Font::bold | juce::Font::underlined})
    {
        const auto font = AssetLoading::makeFont(typeface, 9.0f, styleFlags, 0.01f);

        // Asking for bold must not swap the face for another one, while underlining, checked
        // below, must still carry over.
        EXPECT_EQ(font.getTypefacePtr(), typeface) << styleFlags;
        EXPECT_FLOAT_EQ(font.getHeight(), 9.0f);
        EXPECT_FLOAT_EQ(font.getExtraKerningFactor(), 0.01f);
        EXPECT_EQ(font.isUnderlined(), (styleFlags & juce::Font::underlined) != 0);
    }
}
} // namespace
