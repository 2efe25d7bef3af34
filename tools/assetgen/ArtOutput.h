#pragma once

#include <juce_graphics/juce_graphics.h>

// Writing the generated artwork in the formats the product reads.
namespace ArtOutput
{
// The PNG encoding of an image.
juce::MemoryBlock encodePng(const juce::Image& image);

// A knob file: the PNG encoding with its 8-byte signature replaced by "KM" and six zero bytes.
juce::MemoryBlock encodeKnobFile(const juce::Image& image);

// Stacks equal square frames top to bottom into one vertical filmstrip, frame 0 at the top.
juce::Image stackFrames(const juce::Array<juce::Image>& frames);

// Replaces the file with the bytes; false (with a message on stderr) when it cannot be written.
bool writeFile(const juce::File& file, const juce::MemoryBlock& bytes);
} // namespace ArtOutput
