#pragma once

#include "../support/TemporaryFolder.h"
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

// A fresh folder under the system's temporary folder, deleted with everything in it at the end.
class ScratchFolder
{
public:
    ScratchFolder() : folder(createUniqueTemporaryFolder("zororeva-vevu-assets-test")) {}
    ~ScratchFolder() { folder.deleteRecursively(); }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const juce::File& get() const { return folder; }

    // Writes the bytes to a file under the folder, creating the folders on the way.
    juce::File write(const juce::String& relativePath, const juce::MemoryBlock& bytes) const
    {
        const auto file = folder.getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize())) << file.getFullPathName();
        return file;
    }

    juce::File writeText(const juce::String& relativePath, const juce::String& text) const
    {
        return write(relativePath, juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

private:
    juce::File folder;
};

inline juce::MemoryBlock encodePng(const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream(image, stream);
    return stream.getMemoryBlock();
}

// An image whose every pixel has its own colour, so any misplaced pixel shows.
inline juce::Image makeGradientImage(juce::Image::PixelFormat format, int width, int height)
{
    juce::Image image(format, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y,
                             juce::Colour(static_cast<juce::uint8>(x * 255 / juce::jmax(1, width - 1)),
                                          static_cast<juce::uint8>(y * 255 / juce::jmax(1, height - 1)),
                                          static_cast<juce::uint8>((x * 7 + y * 13) & 0xff)));
    return image;
}
