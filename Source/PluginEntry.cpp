// The top of the product: the one place that joins the processor to its editor, so that the plug-in
// part never depends on the editor, and the entry point that JUCE's format wrappers call.
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

juce::AudioProcessorEditor* ZororevaVevuAudioProcessor::createEditor()
{
    return new ZororevaVevuAudioProcessorEditor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZororevaVevuAudioProcessor();
}
