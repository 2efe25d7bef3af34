/*
 * Checks the way from image bytes on disk to the picture that is drawn. The first tests take the
 * steps singly: decoding a knob file, rotating, mirroring and passing null through. The later ones
 * call loadImageAsset, which finds a file under the given bases, decodes it and applies the
 * transforms that belong to the asset. Pictures are generated with position-dependent colours, so
 * a wrong turn or shift shows as a pixel mismatch. Every failure on the way must end in a null
 * image.
 */
#include "AssetTestSupport.h"
#include "assets/AssetLoading.h"
#include "assets/Assets.h"

using namespace zoro;

namespace
{
using AssetLoading::ImageAsset;

// Compares size and colours but not the pixel format. Two null images would count as equal, both
// being 0 x 0, so one side must be known to be valid.
bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// Overwrites the first 8 bytes, which are the PNG signature, instead of putting the header in
// front. The header must have 8 readable bytes; zeros inside it are copied like any others.
juce::MemoryBlock withHeader(const juce::MemoryBlock& png, const char* header)
{
    juce::MemoryBlock bytes(png);
    bytes.copyFrom(header, 0, 8);
    return bytes;
}

juce::MemoryBlock encodeJpeg(const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::JPEGImageFormat().writeImageToStream(image, stream);
    return stream.getMemoryBlock();
}

TEST(KnobFile, DecodesPlainPngsAndPngsBehindTheKnobHeader)
{
    ScratchFolder scratch;
    const auto source = makeGradientImage(juce::Image::ARGB, 12, 36);
    const auto png = encodePng(source);
    const auto jpeg = encodeJpeg(source);

    enum Expected
    {
        null,
        sourcePixels
    };
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        Expected expected;
    };
    // Sizes are given explicitly where the bytes contain zeros, since a string length would stop
    // at the first one. The PNG cut to 60 bytes keeps its signature and header chunk (8 + 25 = 33
    // bytes), so decoding begins normally and then runs out of data.
    const Case cases[] = {
        {"plain PNG", png, sourcePixels},
        // Only PNG is decoded: JUCE's JPEG and GIF readers crash on damaged files.
        {"plain JPEG", jpeg, null},
        {"KM header, zero filler", withHeader(png, "KM\0\0\0\0\0\0"), sourcePixels},
        {"KM header, any filler", withHeader(png, "KM\x89\x01zz\r\n"), sourcePixels},
        {"exactly 8 bytes", juce::MemoryBlock("KM\0\0\0\0\0\0", 8), null},
        {"wrong second letter", withHeader(png, "KN\0\0\0\0\0\0"), null},
        {"lower-case letters", withHeader(png, "km\0\0\0\0\0\0"), null},
        {"KM header over garbage", juce::MemoryBlock("KM\0\0\0\0\0\0not a png at all", 24), null},
        {"truncated PNG", juce::MemoryBlock(png.getData(), 60), null},
        {"KM header over a truncated PNG", withHeader(juce::MemoryBlock(png.getData(), 60), "KM\0\0\0\0\0\0"),
         null},
        {"truncated JPEG", juce::MemoryBlock(jpeg.getData(), 40), null},
        {"empty file", juce::MemoryBlock(), null},
    };

    for (const auto& testCase : cases)
    {
        // Each case gets its own file, named after the case with spaces turned into underscores.
        const auto file =
            scratch.write(juce::String(testCase.name).replaceCharacter(' ', '_') + ".knob", testCase.bytes);
        const auto image = loadKnobFileImage(file);
        EXPECT_EQ(image.isValid(), testCase.expected != null) << testCase.name;
        if (testCase.expected == sourcePixels)
        {
            EXPECT_TRUE(samePixels(image, source)) << testCase.name;
        }
    }

    // A path with no file and a path that is a folder must both give null.
    EXPECT_FALSE(loadKnobFileImage(scratch.get().getChildFile("missing.knob")).isValid());
    EXPECT_FALSE(loadKnobFileImage(scratch.get()).isValid());
}

TEST(Rotation, TurnsAQuarterClockwisePixelByPixel)
{
    // The sides differ, so a result that failed to swap width and height is caught before any
    // pixel is read.
    const auto source = makeGradientImage(juce::Image::RGB, 100, 40);
    const auto rotated = rotateImage90Clockwise(source);

    ASSERT_EQ(rotated.getWidth(), 40);
    ASSERT_EQ(rotated.getHeight(), 100);
    EXPECT_EQ(rotated.getFormat(), juce::Image::ARGB);
    EXPECT_EQ(rotated.getPixelAt(39, 0), source.getPixelAt(0, 0));
    // Source row y becomes column 39 - y: the top-right pixel (99, 0) moves to the bottom-right,
    // (39, 99). ASSERT stops at the first mismatch instead of reporting up to 4000.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(rotated.getPixelAt(39 - y, x), source.getPixelAt(x, y)) << x << ", " << y;
}

TEST(Mirroring, FlipsLeftToRightPixelByPixel)
{
    const auto source = makeGradientImage(juce::Image::RGB, 30, 20);
    const auto mirrored = AssetLoading::mirrorImageHorizontally(source);

    ASSERT_EQ(mirrored.getWidth(), 30);
    ASSERT_EQ(mirrored.getHeight(), 20);
    EXPECT_EQ(mirrored.getFormat(), juce::Image::ARGB);
    // Column x moves to 29 - x, so column 0 lands at 29, and rows stay in place.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(mirrored.getPixelAt(29 - x, y), source.getPixelAt(x, y)) << x << ", " << y;
}

TEST(Transforms, KeepNonRgbFormatsAndPassNullThrough)
{
    for (const auto format : {juce::Image::ARGB, juce::Image::SingleChannel})
    {
        const juce::Image source(format, 6, 3, true);
        EXPECT_EQ(rotateImage90Clockwise(source).getFormat(), format);
        EXPECT_EQ(AssetLoading::mirrorImageHorizontally(source).getFormat(), format);
    }

    // With null in and null out, a failed load can run through a chain of transforms without a
    // check between them.
    EXPECT_FALSE(rotateImage90Clockwise({}).isValid());
    EXPECT_FALSE(AssetLoading::mirrorImageHorizontally({}).isValid());
    EXPECT_FALSE(AssetLoading::rescaleTexture({}, 1.28f).isValid());
}

// Loading an asset from a fixture folder: the file's pixels and the expected result size.
struct AssetCase
{
    ImageAsset asset;
    // Relative to the base folder; a leading ".." places the file beside that folder.
    const char* path;
    int sourceWidth, sourceHeight;
    int expectedWidth, expectedHeight;
};

TEST(ImageAssets, AreFoundDecodedAndTransformed)
{
    // The dark panel is scaled by 0.72 and not rotated: 200 x 100 gives 144 x 72. For 10 x 300 the
    // width of 7.2 is raised to 64 while the height becomes 216, so the floor works on each side
    // alone and can change the proportions. Wood is only rotated, and knobs keep their size.
    const AssetCase cases[] = {
        // 40 x 30 rotates to 30 x 40; times 1.28 gives 38 x 51, both raised to the 64-pixel floor.
        {ImageAsset::brushedGoldPanel, "Assets/panel_brushed_gold.png", 40, 30, 64, 64},
        // 100 x 60 rotates to 60 x 100, then 76 x 128.
        {ImageAsset::brushedGoldPanel, "Assets/panel_brushed_gold.png", 100, 60, 76, 128},
        {ImageAsset::darkPanel, "Assets/panel_dark_texture.png", 200, 100, 144, 72},
        {ImageAsset::darkPanel, "Assets/panel_dark_texture.png", 10, 300, 64, 216},
        {ImageAsset::sideWood, "Assets/side_wood.png", 50, 8, 8, 50},
        {ImageAsset::smallMappedKnob, "Assets/hise_knob_small.png", 10, 40, 10, 40},
        {ImageAsset::bigMappedKnob, "../assets/hise_knob_big.png", 12, 36, 12, 36},
    };

    for (const auto& testCase : cases)
    {
        // A new folder for each case, because some cases use the same path with different sizes.
        ScratchFolder scratch;
        // One level down, so that a path starting with ".." still stays inside the scratch folder.
        const auto base = scratch.get().getChildFile("base");
        scratch.write(
            "base/" + juce::String(testCase.path),
            encodePng(makeGradientImage(juce::Image::RGB, testCase.sourceWidth, testCase.sourceHeight)));

        const auto image = AssetLoading::loadImageAsset(testCase.asset, {base});
        ASSERT_TRUE(image.isValid()) << testCase.path;
        EXPECT_EQ(image.getWidth(), testCase.expectedWidth) << testCase.path;
        EXPECT_EQ(image.getHeight(), testCase.expectedHeight) << testCase.path;
    }
}

TEST(ImageAssets, WoodIsRotatedAndMirroredAndKnobFilesAreDecodedUnchanged)
{
    ScratchFolder scratch;
    const auto wood = makeGradientImage(juce::Image::RGB, 50, 8);
    const auto led = makeGradientImage(juce::Image::ARGB, 16, 32);
    scratch.write("Assets/side_wood.png", encodePng(wood));
    scratch.write("Assets/Dual_LED.knob", withHeader(encodePng(led), "KM\0\0\0\0\0\0"));
    // Found through the second candidate.
    scratch.write("assets/power_bypass.knob", encodePng(led));

    const juce::Array<juce::File> bases{scratch.get()};
    // The expected pictures are built with the transforms tested above, so this checks which ones
    // an asset gets and in what order: wood is rotated first, then mirrored.
    EXPECT_TRUE(
        samePixels(AssetLoading::loadImageAsset(ImageAsset::sideWood, bases), rotateImage90Clockwise(wood)));
    EXPECT_TRUE(samePixels(AssetLoading::loadImageAsset(ImageAsset::sideWoodMirrored, bases),
                           AssetLoading::mirrorImageHorizontally(rotateImage90Clockwise(wood))));
    EXPECT_TRUE(samePixels(AssetLoading::loadImageAsset(ImageAsset::dualLed, bases), led));
    // The file is in the scratch folder's assets subfolder, out of reach from the scratch folder
    // as base. From "x" a path that climbs one level finds it, although the test never creates
    // "x".
    EXPECT_FALSE(AssetLoading::loadImageAsset(ImageAsset::powerBypass, bases).isValid());
    EXPECT_TRUE(samePixels(
        AssetLoading::loadImageAsset(ImageAsset::powerBypass, {scratch.get().getChildFile("x")}), led));
}

TEST(ImageAssets, BrokenFilesGiveNull)
{
    ScratchFolder scratch;
    scratch.writeText("Assets/panel_brushed_gold.png", "not an image");
    scratch.write("Assets/hise_knob_big.png",
                  juce::MemoryBlock(encodePng(makeGradientImage(juce::Image::RGB, 8, 16)).getData(), 50));
    scratch.write("Assets/panel_dark_texture.png", juce::MemoryBlock());
    scratch.get().getChildFile("Assets/side_wood.png").createDirectory();
    // The right letters but only 2 bytes, fewer than the 8 that the header takes.
    scratch.writeText("Assets/moogish_knob.knob", "KM");

    const juce::Array<juce::File> bases{scratch.get()};
    for (const auto asset :
         {ImageAsset::brushedGoldPanel, ImageAsset::darkPanel, ImageAsset::sideWood, ImageAsset::moogishKnob})
        EXPECT_FALSE(AssetLoading::loadImageAsset(asset, bases).isValid()) << static_cast<int>(asset);
}

TEST(NoAssetAnywhere, EveryLoaderGivesNull)
{
    ScratchFolder empty;
    // One base exists but is empty, the other does not exist at all.
    const juce::Array<juce::File> bases{empty.get(), empty.get().getChildFile("missing")};

    // Walking the tables covers a new row without a change here.
    for (const auto& row : AssetLoading::kImageTable)
        EXPECT_FALSE(AssetLoading::loadImageAsset(row.asset, bases).isValid()) << static_cast<int>(row.asset);
    for (const auto& row : AssetLoading::kVectorTable)
        EXPECT_EQ(AssetLoading::loadVectorAsset(row.asset, bases), nullptr) << static_cast<int>(row.asset);
    for (const auto& row : AssetLoading::kFontTable)
        EXPECT_EQ(AssetLoading::loadFontAsset(row.asset, bases), nullptr) << static_cast<int>(row.asset);
}
} // namespace
