/*
 * Makes test pictures and encodes them losslessly in memory, so a loader's result can be compared
 * with the original pixel by pixel.
 */
#pragma once

#include "ScratchFolder.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

using zoro::test::ScratchFolder;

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
    // Red and green span 0 to 255: at width 12, x = 11 gives 11 * 255 / 11 = 255. jmax avoids
    // dividing by zero when a side is one pixel.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y,
                             juce::Colour(static_cast<juce::uint8>(x * 255 / juce::jmax(1, width - 1)),
                                          static_cast<juce::uint8>(y * 255 / juce::jmax(1, height - 1)),
                                          static_cast<juce::uint8>((x * 7 + y * 13) & 0xff)));
    return image;
}
