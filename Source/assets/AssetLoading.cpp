#include "assets/AssetLoading.h"

#include "assets/Assets.h"
#include "base/Utf8Check.h"
#include "base/XmlNestingCheck.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include <png.h>

namespace zoro
{
namespace
{
constexpr std::array<juce::uint8, 8> kPngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

constexpr int kMinimumTextureSide = 64;

juce::Image::PixelFormat transformedFormat(const juce::Image& source)
{
    const auto format = source.getFormat();
    return format == juce::Image::RGB ? juce::Image::ARGB : format;
}

// Larger images are taken for corrupt headers rather than allocated (our largest strip has
// about 1.3 million pixels).
constexpr juce::uint64 kMaxDecodedPixels = 1u << 26;

// JUCE's PNG reader, built against the system libpng, returns from libpng's error callback
// instead of jumping out of it, so a damaged PNG crashes the process. libpng's own simplified
// reader recovers from every error; it decodes everything that looks like a PNG.
bool looksLikePng(const juce::uint8* bytes, size_t size)
{
    return size >= 4 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

juce::Image decodePng(const void* data, size_t size)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, data, size) == 0)
        return {};

    if (static_cast<juce::uint64>(png.width) * png.height > kMaxDecodedPixels)
    {
        png_image_free(&png);
        return {};
    }

    // Like JUCE's reader: ARGB when the file has alpha or a transparent colour, else RGB.
    const auto hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const auto width = static_cast<int>(png.width), height = static_cast<int>(png.height);
    png.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr) == 0)
        return {};

    juce::Image image(hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    const auto* source = rgba.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, source += 4)
            pixels.setPixelColour(x, y, juce::Colour(source[0], source[1], source[2], source[3]));
    return image;
}

// Only PNG data is decoded. JUCE's other readers are not safe on damaged files here: its JPEG reader,
// built against the system libjpeg, crashes on a damaged marker, and its GIF reader reads outside its
// buffers and allocates an image from any byte that looks like a descriptor. Our artwork is PNG.
juce::Image decodeImage(const void* data, size_t size)
{
    if (looksLikePng(static_cast<const juce::uint8*>(data), size))
        return decodePng(data, size);

    return {};
}

bool isWhite(const juce::String& value, bool includeCurrentColour)
{
    const auto normalised = value.trim().toLowerCase();
    return normalised == "#fff" || normalised == "#ffffff" || normalised == "white" ||
           normalised == "rgb(255,255,255)" || normalised == "rgba(255,255,255,1)" ||
           (includeCurrentColour && normalised == "currentcolor");
}

void recolourWhite(juce::XmlElement& element, bool includeCurrentColour, const char* replacement)
{
    for (const auto* attribute : {"fill", "stroke"})
        if (element.hasAttribute(attribute) &&
            isWhite(element.getStringAttribute(attribute), includeCurrentColour))
            element.setAttribute(attribute, replacement);
}

void recolourCurrentColourAndStrokes(juce::XmlElement& element, const char* replacement)
{
    if (element.getStringAttribute("stroke") == "currentColor")
        element.setAttribute("stroke", replacement);
    if (element.getStringAttribute("fill") == "currentColor")
        element.setAttribute("fill", replacement);
    if (element.hasAttribute("stroke") && element.getStringAttribute("stroke") != "none")
        element.setAttribute("stroke", replacement);
}

void recolourElement(juce::XmlElement& element, const AssetLoading::VectorRow& row)
{
    switch (row.recolouring)
    {
        case AssetLoading::Recolouring::white:
            recolourWhite(element, false, row.colour);
            break;
        case AssetLoading::Recolouring::whiteAndCurrentColour:
            recolourWhite(element, true, row.colour);
            break;
        case AssetLoading::Recolouring::currentColourAndStrokes:
            recolourCurrentColourAndStrokes(element, row.colour);
            break;
    }
}
} // namespace

juce::Image rotateImage90Clockwise(const juce::Image& source)
{
    if (!source.isValid())
        return {};

    const auto width = source.getWidth();
    const auto height = source.getHeight();
    juce::Image rotated(transformedFormat(source), height, width, true);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rotated.setPixelAt(height - 1 - y, x, source.getPixelAt(x, y));

    return rotated;
}

juce::Image loadKnobFileImage(const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data) || data.isEmpty())
        return {};

    // A ".knob" file may simply be an ordinary image.
    if (auto image = decodeImage(data.getData(), data.getSize()); image.isValid())
        return image;

    // Otherwise "KM" and six unread bytes stand in for the PNG signature.
    const auto* bytes = static_cast<const juce::uint8*>(data.getData());
    if (data.getSize() < kPngSignature.size() + 1 || bytes[0] != 'K' || bytes[1] != 'M')
        return {};

    juce::MemoryBlock png(kPngSignature.data(), kPngSignature.size());
    png.append(bytes + kPngSignature.size(), data.getSize() - kPngSignature.size());
    return decodeImage(png.getData(), png.getSize());
}

namespace AssetLoading
{
juce::Image mirrorImageHorizontally(const juce::Image& source)
{
    if (!source.isValid())
        return {};

    const auto width = source.getWidth();
    const auto height = source.getHeight();
    juce::Image mirrored(transformedFormat(source), width, height, true);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mirrored.setPixelAt(width - 1 - x, y, source.getPixelAt(x, y));

    return mirrored;
}

juce::Image rescaleTexture(const juce::Image& source, float factor)
{
    if (!source.isValid())
        return {};

    const auto width = static_cast<int>(static_cast<float>(source.getWidth()) * factor);
    const auto height = static_cast<int>(static_cast<float>(source.getHeight()) * factor);
    return source.rescaled(juce::jmax(kMinimumTextureSide, width), juce::jmax(kMinimumTextureSide, height),
                           juce::Graphics::highResamplingQuality);
}

juce::Image loadImageFile(const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.existsAsFile() || !file.loadFileAsData(data) || data.isEmpty())
        return {};

    return decodeImage(data.getData(), data.getSize());
}

juce::Image transformImage(const ImageRow& row, const juce::Image& source)
{
    switch (row.transform)
    {
        case ImageTransform::none:
            return source;
        case ImageTransform::rotate:
            return rotateImage90Clockwise(source);
        case ImageTransform::rescale:
            return rescaleTexture(source, row.scale);
        case ImageTransform::rotateAndRescale:
            return rescaleTexture(rotateImage90Clockwise(source), row.scale);
        case ImageTransform::mirror:
            return mirrorImageHorizontally(source);
    }
    return {};
}

juce::Image loadImageAsset(ImageAsset asset, const juce::Array<juce::File>& bases)
{
    const auto& row = rowOf(asset);
    if (row.madeFrom)
        return transformImage(row, loadImageAsset(*row.madeFrom, bases));

    const auto file = resolveAssetFileIn(bases, relativeCandidates(row.files), {});
    if (!file.existsAsFile())
        return {};

    return transformImage(row,
                          row.decoding == Decoding::knobFile ? loadKnobFileImage(file) : loadImageFile(file));
}

void recolourSvgTree(juce::XmlElement& root, VectorAsset rule)
{
    recolourElement(root, rowOf(rule));
    for (auto* child : root.getChildIterator())
        recolourSvgTree(*child, rule);
}

namespace
{
// JUCE's SVG path reader runs past the end of path data in which a command has no numbers after it, or
// which holds anything but commands, numbers, separators and spaces; such a file is taken as damaged.
bool isWellFormedPathData(const juce::String& pathData)
{
    bool commandWaitsForNumber = false;
    for (auto p = pathData.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (juce::CharPointer_ASCII("MmLlHhVvCcSsQqTtAa").indexOf(c) >= 0)
        {
            if (commandWaitsForNumber)
                return false;
            commandWaitsForNumber = true;
        }
        else if (c == 'Z' || c == 'z')
        {
            if (commandWaitsForNumber)
                return false;
        }
        else if (juce::CharacterFunctions::isDigit(c))
        {
            commandWaitsForNumber = false;
        }
        else if (!(c == '.' || c == ',' || c == '-' || c == '+' || c == 'e' || c == 'E' ||
                   juce::CharacterFunctions::isWhitespace(c)))
        {
            return false;
        }
    }
    return !commandWaitsForNumber;
}

// Our artwork lives in view boxes of a few hundred units. JUCE's drawables turn coordinates into integer
// rectangles, which overflow for absurd numbers, so a file with any number beyond this is taken as damaged.
constexpr double kLargestSvgNumber = 1.0e5;

bool hasOnlyModestNumbers(const juce::String& value)
{
    const auto text = value.toStdString();
    for (std::size_t i = 0; i < text.size(); ++i)
        if (juce::CharacterFunctions::isDigit(text[i]))
        {
            char* end = nullptr;
            const double number = std::strtod(text.c_str() + i, &end);
            if (!(std::abs(number) <= kLargestSvgNumber))
                return false;
            i = std::max(i, (std::size_t)(end - text.c_str()));
        }
    return true;
}

bool isUsableSvgTree(const juce::XmlElement& element)
{
    if (element.hasAttribute("d") && !isWellFormedPathData(element.getStringAttribute("d")))
        return false;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (!hasOnlyModestNumbers(element.getAttributeValue(i)))
            return false;

    for (const auto* child : element.getChildIterator())
        if (!isUsableSvgTree(*child))
            return false;

    return true;
}
} // namespace

std::unique_ptr<juce::Drawable> buildRecolouredDrawable(const void* svgData, std::size_t size,
                                                        VectorAsset rule)
{
    // JUCE's XML parser reads past the end of text that is not valid UTF-8, and never finishes some shapes
    // of damaged text: a garbled file must give the fallback drawing, not a crash or a hung editor.
    constexpr int maxSvgNesting = 64;
    if (size == 0 || size > (std::size_t)std::numeric_limits<int>::max() ||
        !isWellFormedUtf8(static_cast<const char*>(svgData), size))
        return {};

    const auto text = juce::String::fromUTF8(static_cast<const char*>(svgData), (int)size);
    if (measureXmlNesting(text, maxSvgNesting) < 0)
        return {};

    const auto svg = juce::XmlDocument::parse(text);
    if (svg == nullptr || !isUsableSvgTree(*svg))
        return {};

    recolourSvgTree(*svg, rule);
    return juce::Drawable::createFromSVG(*svg);
}

std::unique_ptr<juce::Drawable> loadRecolouredDrawable(const juce::File& file, VectorAsset rule)
{
    juce::MemoryBlock data;
    if (!file.existsAsFile() || !file.loadFileAsData(data))
        return {};

    return buildRecolouredDrawable(data.getData(), data.getSize(), rule);
}

std::unique_ptr<juce::Drawable> loadVectorAsset(VectorAsset asset, const juce::Array<juce::File>& bases)
{
    return loadRecolouredDrawable(resolveAssetFileIn(bases, relativeCandidates(rowOf(asset).files), {}),
                                  asset);
}

juce::Typeface::Ptr loadTypefaceFile(const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.existsAsFile() || !file.loadFileAsData(data) || data.isEmpty())
        return {};

    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
}

juce::Typeface::Ptr loadFontAsset(FontAsset asset, const juce::Array<juce::File>& bases)
{
    return loadTypefaceFile(resolveAssetFileIn(bases, relativeCandidates(rowOf(asset).files), {}));
}

juce::Font makeFont(const juce::Typeface::Ptr& typeface, float height, int styleFlags, float extraKerning)
{
    // Style flags on a font made from an in-memory typeface would look the face up again by name
    // among the system fonts and lose it.
    auto font = typeface != nullptr ? juce::Font(typeface) : juce::Font(height, styleFlags);
    if (typeface != nullptr)
    {
        font.setHeight(height);
        font.setUnderline((styleFlags & juce::Font::underlined) != 0);
    }
    font.setExtraKerningFactor(extraKerning);
    return font;
}
} // namespace AssetLoading
} // namespace zoro
