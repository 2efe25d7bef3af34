// The standalone app's settings file: whatever the bytes, the check answers at once, and a file it passes
// is one that JUCE's settings code reads whole (so it is never written over unread), whose processor state
// decodes within the limit and restores as the standalone wrapper restores it.
#include "FuzzTarget.h"

#include "ScratchFolder.h"
#include "plugin/PluginProcessor.h"
#include "standalone/StandaloneSettingsCheck.h"

using namespace zoro;

namespace
{
struct Scratch
{
    test::ScratchFolder folder{"zoro-fuzz-settings"};
    juce::File settings = folder.file("Zororeva Vevu.settings");
    ZororevaVevuAudioProcessor processor;
};

Scratch* kept = nullptr;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& scratch = keepForFuzzing(kept);
    FUZZ_CHECK(scratch.settings.replaceWithData(data, size));

    const auto check = checkSettingsFile(scratch.settings);
    if (check.result != SettingsFileCheck::Result::sound)
        return 0;

    juce::PropertiesFile settings(check.file, {});
    FUZZ_CHECK(settings.isValidFile());

    juce::MemoryBlock state;
    if (state.fromBase64Encoding(settings.getValue("filterState")) && state.getSize() > 0)
    {
        FUZZ_CHECK(state.getSize() <= (std::size_t)SettingsFileCheck::kMaxStateBlockBytes);
        scratch.processor.setStateInformation(state.getData(), (int)state.getSize());
    }
    return 0;
}
