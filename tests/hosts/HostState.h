#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The processor's own state block travels inside each format's host state: JUCE's VST3 host wraps the
// plug-in's IComponent stream in an XML document, JUCE's LV2 host writes an LV2 state in Turtle whose
// "StateString" property holds the block. These reach into both, so that a check can read or change what
// the processor saved, as a host moving a project would.
namespace HostState
{
// The processor's XML ("PARAMETERS") inside a host state; null when it cannot be found.
std::unique_ptr<juce::XmlElement> readProcessorXml(const juce::String& format,
                                                   const juce::MemoryBlock& hostState);

// The host state with the processor's block replaced by one made from the XML; empty when the host state
// has no processor block to replace.
juce::MemoryBlock withProcessorXml(const juce::String& format, const juce::MemoryBlock& hostState,
                                   const juce::XmlElement& processorXml);

// The "value" of the PARAM child with this "id", or NaN when there is none.
float parameterValue(const juce::XmlElement& processorXml, const juce::String& id);
} // namespace HostState
