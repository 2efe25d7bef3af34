// The top of the product: the one place that joins the processor to its editor, so that the plug-in
// part never depends on the editor, and the entry point that JUCE's format wrappers call.
#include "PluginEntry.h"

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <utility>

namespace
{
thread_local juce::AudioProcessor* processorMadeOnThisThread = nullptr;
} // namespace

juce::AudioProcessor* zoro::takeProcessorMadeOnThisThread() noexcept
{
    return std::exchange(processorMadeOnThisThread, nullptr);
}

juce::AudioProcessorEditor* ZororevaVevuAudioProcessor::createEditor()
{
    return new ZororevaVevuAudioProcessorEditor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    processorMadeOnThisThread = new ZororevaVevuAudioProcessor();
    return processorMadeOnThisThread;
}
