// The LV2 build's entry points. JUCE's LV2 wrapper is built with its own entry points renamed
// (cmake/Plugin.cmake); these wrap them so that the plug-in answers a host that asks for the parameters'
// values (plugin/Lv2ParameterReporter.h). The host holds our instance, which holds the wrapper's: every
// call into the wrapper is given the wrapper's own instance, and so is JUCE's editor, which reaches the
// processor through the instance the host hands to the UI.
#include "PluginEntry.h"
#include "plugin/Lv2ParameterReporter.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <memory>
#include <vector>

extern "C" const LV2_Descriptor* juceLv2Descriptor(uint32_t index);
extern "C" const LV2UI_Descriptor* juceLv2uiDescriptor(uint32_t index);

namespace
{
const LV2_Descriptor& wrapper()
{
    return *juceLv2Descriptor(0);
}

struct Instance
{
    LV2_Handle wrapped;
    zoro::Lv2ParameterReporter reporter;
    // JUCE numbers the audio ports first, inputs then outputs; the control ports follow.
    uint32_t controlInPort, controlOutPort;
    const LV2_Atom_Sequence* controlIn = nullptr;
    LV2_Atom_Sequence* controlOut = nullptr;
};

Instance& instanceOf(LV2_Handle handle)
{
    return *static_cast<Instance*>(handle);
}

const void* findFeature(const LV2_Feature* const* features, const char* uri)
{
    for (auto* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char* bundlePath,
                       const LV2_Feature* const* features)
{
    auto* wrapped = wrapper().instantiate(&wrapper(), sampleRate, bundlePath, features);
    auto* processor = zoro::takeProcessorMadeOnThisThread();
    // The wrapper only makes an instance with a URID map, and then with our processor.
    const auto* map = static_cast<const LV2_URID_Map*>(findFeature(features, LV2_URID__map));
    if (wrapped == nullptr || processor == nullptr || map == nullptr)
    {
        if (wrapped != nullptr)
            wrapper().cleanup(wrapped);
        return nullptr;
    }

    const auto audioPorts =
        static_cast<uint32_t>(processor->getTotalNumInputChannels() + processor->getTotalNumOutputChannels());
    return new Instance{wrapped, zoro::Lv2ParameterReporter(*processor, *map, JucePlugin_LV2URI), audioPorts,
                        audioPorts + 1};
}

void connectPort(LV2_Handle handle, uint32_t port, void* data)
{
    auto& instance = instanceOf(handle);
    if (port == instance.controlInPort)
        instance.controlIn = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port == instance.controlOutPort)
        instance.controlOut = static_cast<LV2_Atom_Sequence*>(data);
    wrapper().connect_port(instance.wrapped, port, data);
}

void activate(LV2_Handle handle)
{
    wrapper().activate(instanceOf(handle).wrapped);
}

void run(LV2_Handle handle, uint32_t numSamples)
{
    auto& instance = instanceOf(handle);
    if (instance.controlIn != nullptr)
        instance.reporter.scan(*instance.controlIn);
    // The wrapper replaces the size the host gave the output buffer with the size of what it wrote.
    const auto capacity = instance.controlOut != nullptr ? instance.controlOut->atom.size : 0;
    wrapper().run(instance.wrapped, numSamples);
    if (instance.controlOut != nullptr)
        instance.reporter.report(*instance.controlOut, capacity);
}

void deactivate(LV2_Handle handle)
{
    wrapper().deactivate(instanceOf(handle).wrapped);
}

void cleanup(LV2_Handle handle)
{
    const std::unique_ptr<Instance> instance(&instanceOf(handle));
    wrapper().cleanup(instance->wrapped);
}

const LV2_State_Interface& wrapperState()
{
    return *static_cast<const LV2_State_Interface*>(wrapper().extension_data(LV2_STATE__interface));
}

LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                           uint32_t flags, const LV2_Feature* const* features)
{
    return wrapperState().save(instanceOf(handle).wrapped, store, state, flags, features);
}

LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                              uint32_t flags, const LV2_Feature* const* features)
{
    return wrapperState().restore(instanceOf(handle).wrapped, retrieve, state, flags, features);
}

const void* extensionData(const char* uri)
{
    static const LV2_State_Interface state{saveState, restoreState};
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &state;
    return wrapper().extension_data(uri);
}

// JUCE's editor takes the processor from the instance the host gives the UI, which is ours.
LV2UI_Handle instantiateUi(const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                           LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                           const LV2_Feature* const* features)
{
    std::vector<LV2_Feature> unwrapped;
    for (auto* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        unwrapped.push_back(**feature);
    for (auto& feature : unwrapped)
        if (std::strcmp(feature.URI, LV2_INSTANCE_ACCESS_URI) == 0 && feature.data != nullptr)
            feature.data = instanceOf(feature.data).wrapped;

    std::vector<const LV2_Feature*> pointers;
    for (auto& feature : unwrapped)
        pointers.push_back(&feature);
    pointers.push_back(nullptr);

    const auto& ui = *juceLv2uiDescriptor(0);
    return ui.instantiate(&ui, pluginUri, bundlePath, write, controller, widget, pointers.data());
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    if (index != 0)
        return nullptr;
    static const LV2_Descriptor descriptor{wrapper().URI, instantiate, connectPort, activate,
                                           run,           deactivate,  cleanup,     extensionData};
    return &descriptor;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    if (index != 0)
        return nullptr;
    static const LV2UI_Descriptor descriptor = []
    {
        auto copy = *juceLv2uiDescriptor(0);
        copy.instantiate = instantiateUi;
        return copy;
    }();
    return &descriptor;
}
