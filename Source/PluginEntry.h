#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zoro
{
// The processor that createPluginFilter made last on the calling thread, handed over once (nullptr
// after that, and when there is none). JUCE's LV2 wrapper makes its processor inside its instantiate and
// keeps it to itself: the LV2 entry point around it takes the processor from here.
juce::AudioProcessor* takeProcessorMadeOnThisThread() noexcept;
} // namespace zoro
