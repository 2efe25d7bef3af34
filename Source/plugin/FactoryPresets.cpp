#include "plugin/FactoryPresets.h"

#include "plugin/PluginProcessor.h"

using namespace zoro;

void ZororevaVevuAudioProcessor::loadFactoryPreset(int index)
{
    if ((unsigned int)index >= (unsigned int)kNumFactoryPresets)
        return;

    const auto& preset = kFactoryPresets[(size_t)index];

    // While this is set, the changes below do not count as edits (see parameterChanged).
    applyingPreset.store(true);

    for (int i = 0; i < kNumPresetParameters; ++i)
    {
        if (auto* parameter = apvts.getParameter(kParameters[(size_t)i].id))
        {
            // One complete gesture per parameter, so a host records each change as its own edit.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost(
                parameter->convertTo0to1(preset.valueOf(kParameters[(size_t)i].id)));
            parameter->endChangeGesture();
        }
    }

    applyingPreset.store(false);
    factoryPresetIndex.store(index);
}

int ZororevaVevuAudioProcessor::getNumPrograms()
{
    return kNumFactoryPresets;
}

// Hosts expect a program number, so custom settings (-1) report program 0. JUCE's VST3 wrapper is the
// exception: it hands a program that the host picks to setCurrentProgram only when the program differs
// from this number, so a host could never pick program 0 while the settings are custom. To it custom
// settings report -1, which no pick equals; restoring a saved custom state, the wrapper turns -1 into its
// program parameter and back into -1, so a reopened session keeps its settings.
int ZororevaVevuAudioProcessor::getCurrentProgram()
{
    const int index = factoryPresetIndex.load();
    return wrapperType == wrapperType_VST3 ? index : juce::jlimit(0, kNumFactoryPresets - 1, index);
}

void ZororevaVevuAudioProcessor::setCurrentProgram(int index)
{
    loadFactoryPreset(index);
}

const juce::String ZororevaVevuAudioProcessor::getProgramName(int index)
{
    if ((unsigned int)index >= (unsigned int)kNumFactoryPresets)
        return {};

    return kFactoryPresets[(size_t)index].name;
}

// The factory names are fixed.
void ZororevaVevuAudioProcessor::changeProgramName(int, const juce::String&) {}

// Called on whichever thread changed the parameter, the audio thread included: no allocation here.
void ZororevaVevuAudioProcessor::parameterChanged(const juce::String& parameterID, float)
{
    if (applyingPreset.load())
        return;

    for (int i = 0; i < kNumPresetParameters; ++i)
    {
        if (parameterID == kParameters[(size_t)i].id)
        {
            factoryPresetIndex.store(-1);
            return;
        }
    }
}
