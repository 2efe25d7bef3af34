#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// LV2's helpers are C, written with parentheses that C++ warns about.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wparentheses")
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace zoro
{
// Tells an LV2 host the current value of each parameter when it asks. A host asks with a patch:Get on
// the plug-in's control input (every parameter, or the one its patch:property names) and reads the
// answer, a patch:Set per parameter, from the control output. JUCE 7's LV2 wrapper does not answer: it
// writes patch:Set only for changes the plug-in makes itself (a restored state's included), so a host
// could not learn the values of a fresh instance, nor check what it holds. The LV2 entry point calls scan()
// on the input before the wrapper's run and report() on the output after it, on the audio thread: neither
// allocates nor locks.
class Lv2ParameterReporter
{
public:
    // The parameters are the processor's, each known to hosts as "<plug-in URI>:<parameter ID>".
    Lv2ParameterReporter(const juce::AudioProcessor& processor, const LV2_URID_Map& map,
                         const char* pluginUri);

    // Reports every value with the next output, as a patch:Get without a property asks. Any thread.
    void requestAll() noexcept;

    // Notes the patch:Get messages of a block's control input.
    void scan(const LV2_Atom_Sequence& input) noexcept;

    // Appends a patch:Set for each value asked for to the wrapper's output. `capacity` is the size the
    // host gave the output buffer (its atom size before the wrapper's run). What does not fit goes out
    // with the next block.
    void report(LV2_Atom_Sequence& output, uint32_t capacity) noexcept;

    size_t getNumParameters() const noexcept { return parameters.size(); }

private:
    struct Parameter
    {
        LV2_URID urid;
        const juce::RangedAudioParameter* parameter;
    };

    static constexpr size_t kMaxParameters = 64; // one bit each in `asked`

    std::vector<Parameter> parameters;
    uint64_t allParameters = 0;
    std::atomic<uint64_t> asked{0};
    LV2_Atom_Forge forge{};
    LV2_URID patchGet, patchSet, patchProperty, patchValue, atomBlank;
};
} // namespace zoro
