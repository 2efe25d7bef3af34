/*
 * Encodes images in memory, then hands the finished bytes to one write step, so encoding stays
 * separate from disk errors.
 */
#include "ArtOutput.h"

#include <iostream>

namespace ArtOutput
{
juce::MemoryBlock encodePng(const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream(image, stream);
    return stream.getMemoryBlock();
}

juce::MemoryBlock encodeKnobFile(const juce::Image& image)
{
    auto bytes = encodePng(image);
    const char header[8] = {'K', 'M', 0, 0, 0, 0, 0, 0};
    // Overwrites the first eight bytes in place, so the block keeps its length and the PNG chunks
    // after them stay untouched.
    bytes.copyFrom(header, 0, sizeof(header));
    return bytes;
}

juce::Image stackFrames(const juce::Array<juce::Image>& frames)
{
    // The first frame sets the side for the whole strip, so the array needs at least one frame.
    const auto side = frames.getFirst().getWidth();
    juce::Image strip(juce::Image::ARGB, side, side * frames.size(), true);
    juce::Graphics g(strip);
    for (int index = 0; index < frames.size(); ++index)
        g.drawImageAt(frames.getReference(index), 0, side * index);
    return strip;
}

bool writeFile(const juce::File& file, const juce::MemoryBlock& bytes)
{
    if (file.replaceWithData(bytes.getData(), bytes.getSize()))
        return true;

    std::cerr << "zororeva-vevu-assetgen: cannot write " << file.getFullPathName() << "\n";
    return false;
}
} // namespace ArtOutput
