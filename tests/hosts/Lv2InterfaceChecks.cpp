// The LV2 build, loaded and run through the plain LV2 interface as a host that is not JUCE's does: asked
// with a patch:Get it tells the value of every parameter on its control output, on a fresh instance and
// after a restored state.
#include "Checks.h"

#include "plugin/FactoryPresets.h"

#include "Lv2Messages.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <array>
#include <dlfcn.h>
#include <map>

namespace
{
using zoro::test::SequenceBuffer;
using zoro::test::UridMap;

// Serves as the announced maximum block length, the size of each audio buffer and the length of
// every run, so a run can never exceed what the plug-in was told or the memory it was given.
constexpr uint32_t kBlock = 256;

// Each parameter's last reported value, by parameter ID.
using Values = std::map<std::string, float>;

// Owns one plug-in instance and the memory its ports are connected to. The constructor gives up at
// the first step that fails and leaves the instance null, so loaded() has to be asked before run()
// or state(), which use the descriptor and the instance unchecked. The plug-in keeps the addresses
// of the buffers and port values, which therefore live as members for as long as the instance
// does.
class Lv2Host
{
public:
    Lv2Host(const juce::File& module, const juce::String& pluginUri) : uri(pluginUri.toStdString())
    {
        library = dlopen(module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        auto* entry = library != nullptr
                          ? reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"))
                          : nullptr;
        descriptor = entry != nullptr ? entry(0) : nullptr;
        if (descriptor == nullptr)
            return;

        // Only the first entry is filled; the second stays zeroed and ends the list, as LV2
        // requires. The option points at the member maxBlock, not at a copy of its value.
        options[0] = {
            LV2_OPTIONS_INSTANCE,   0,        map.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
            map.map(LV2_ATOM__Int), &maxBlock};
        // The feature list ends with a null pointer, which is how the plug-in finds its length.
        const LV2_Feature* features[] = {&mapFeature, &optionsFeature, &boundedFeature, nullptr};
        instance = descriptor->instantiate(descriptor, 48000.0, "", features);
        if (instance == nullptr)
            return;

        // The port numbers are fixed here and not looked up, so they have to follow the plug-in's
        // own port order: four audio ports, the two event sequences, then three control values.
        // All of them are connected before the first run.
        for (uint32_t port = 0; port < 4; ++port)
            descriptor->connect_port(instance, port, audio[port].data());
        descriptor->connect_port(instance, 4, &input.sequence());
        descriptor->connect_port(instance, 5, &output.sequence());
        descriptor->connect_port(instance, 6, &latency);
        descriptor->connect_port(instance, 7, &freeWheeling);
        descriptor->connect_port(instance, 8, &enabled);
        descriptor->activate(instance);
    }

    ~Lv2Host()
    {
        // Deactivation comes before cleanup, which frees the instance. Both are skipped when
        // instantiation never succeeded.
        if (instance != nullptr)
        {
            descriptor->deactivate(instance);
            descriptor->cleanup(instance);
        }
    }

    bool loaded() const { return instance != nullptr; }

    // One block, with a patch:Get for every parameter when asked; what the plug-in reported in it.
    Values run(bool ask)
    {
        input.clear(map);
        if (ask)
            input.appendObject(map, LV2_PATCH__Get);
        // The plug-in writes its events over this buffer, header included, so the space has to be
        // offered anew before each run.
        output.offerForOutput(map);
        descriptor->run(instance, kBlock);
        Values values;
        // Keeps only properties in the plug-in's own namespace and strips the prefix: with the URI
        // urn:x, the property urn:x:gain is stored under "gain". If a parameter is reported twice
        // in one block, the later value wins.
        for (const auto& set : zoro::test::readPatchSets(output.sequence(), map))
            if (set.property.rfind(uri + ":", 0) == 0)
                values[set.property.substr(uri.size() + 1)] = set.value;
        return values;
    }

    const LV2_State_Interface* state() const
    {
        return static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
    }

    const std::string uri;
    UridMap map;
    LV2_Handle instance = nullptr;

private:
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    int32_t maxBlock = kBlock;
    std::array<LV2_Options_Option, 2> options{};
    // These features hold pointers into map and options, which are declared above them and so are
    // already constructed at this point.
    LV2_Feature mapFeature{LV2_URID__map, &map.feature};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options.data()};
    LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    std::array<std::array<float, kBlock>, 4> audio{};
    SequenceBuffer input{4096}, output{16384};
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
};

// The values a plug-in should report: the table's defaults when the preset is null, otherwise the
// preset's. "bypass" takes its default in both cases, as it is not asked of the preset.
Values expected(const zoro::FactoryPreset* preset)
{
    Values values;
    for (const auto& spec : zoro::kParameters)
        values[spec.id] = preset != nullptr && std::string(spec.id) != "bypass" ? preset->valueOf(spec.id)
                                                                                : spec.defaultValue;
    return values;
}

// Compares the number of values as well as each value, so a report with extra parameters fails
// even if all the wanted ones are right.
bool expectValues(ValidationReport::Check& check, const Values& reported, const Values& wanted,
                  const char* when)
{
    auto all = check.expect(reported.size() == wanted.size(),
                            juce::String(when) + ": " + juce::String((int)reported.size()) + " of " +
                                juce::String((int)wanted.size()) + " values");
    for (const auto& [id, value] : wanted)
    {
        const auto found = reported.find(id);
        // The expectation stands before "&& all" so that it is evaluated, and a mismatch noted,
        // even after an earlier one has failed. A reported NaN fails too, since its difference is
        // not below the tolerance.
        all = check.expect(found != reported.end() && std::abs(found->second - value) < 1e-4f,
                           juce::String(when) + ": " + id + " is " +
                               (found != reported.end() ? juce::String(found->second) : "not told") +
                               ", not " + juce::String(value)) &&
              all;
    }
    return all;
}
} // namespace

// Takes one instance through load, question, restore, question and save, collecting every failure
// in a single check. Only a failed load ends it early, because each later step needs the instance.
void runLv2InterfaceChecks(const juce::File& bundle, const juce::String& uri, ValidationReport& report)
{
    static constexpr const char* kName = "values told on patch:Get";
    ValidationReport::Check check;
    const auto modules = bundle.findChildFiles(juce::File::findFiles, false, "*.so");
    Lv2Host host(modules.isEmpty() ? juce::File() : modules.getFirst(), uri);
    if (!check.expect(host.loaded(), "the module in " + bundle.getFullPathName() + " does not load: " +
                                         juce::String(modules.isEmpty() ? "none there" : dlerror())))
        return report.record("LV2", kName, check);

    // Whatever this first block reports is dropped; the values compared next come from the block
    // that carries the question.
    host.run(false);
    expectValues(check, host.run(true), expected(nullptr), "asked on a fresh instance");

    // A host restores "Drum Punch" the way an LV2 preset names it: by its program number.
    struct Retrieval
    {
        LV2_URID key, intType;
        int32_t program;
    } retrieval{host.map.map(host.uri + ":Program"), host.map.map(LV2_ATOM__Int), 0};
    // Plays the host's part in a restore: the plug-in calls it with a key and gets a pointer to
    // the value, or null for any key but the program's. The pointer leads into the retrieval
    // object above, which outlives the restore call.
    const auto retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                             uint32_t* flags) -> const void*
    {
        auto& wanted = *static_cast<Retrieval*>(handle);
        if (key != wanted.key)
            return nullptr;
        *size = sizeof(int32_t);
        *type = wanted.intType;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return &wanted.program;
    };
    if (check.expect(host.state() != nullptr, "no state interface") &&
        check.expect(host.state()->restore(host.instance, retrieve, &retrieval, 0, nullptr) ==
                         LV2_STATE_SUCCESS,
                     "the restore of program 0 failed"))
        expectValues(check, host.run(true), expected(&zoro::kFactoryPresets[0]), "asked after a restore");

    // The state a host saves goes through the entry point too.
    std::string saved;
    // Copies the bytes at once, as the value belongs to the plug-in and need not outlast the call.
    // Each stored property replaces the one before it, whatever its key.
    const auto store = [](LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t,
                          uint32_t) -> LV2_State_Status
    {
        static_cast<std::string*>(handle)->assign(static_cast<const char*>(value), size);
        return LV2_STATE_SUCCESS;
    };
    if (host.state() != nullptr)
        check.expect(host.state()->save(host.instance, store, &saved, 0, nullptr) == LV2_STATE_SUCCESS &&
                         saved.size() > 100,
                     "the saved state holds " + juce::String((int)saved.size()) + " bytes");

    check.detail = juce::String((int)zoro::kParameters.size()) + " values told, defaults then \"" +
                   zoro::kFactoryPresets[0].name + "\"; " + juce::String((int)saved.size()) + " bytes saved";
    report.record("LV2", kName, check);
}
