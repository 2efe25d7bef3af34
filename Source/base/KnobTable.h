#pragma once

#include <array>
#include <string_view>

// The one table of the editor's six knobs, one row per knob in knob index order: input, compress,
// punch, crush, output, mix. Knob i drives parameter i of the parameter table (plugin/Parameters.h)
// and MIDI controller slot i. The editor sets up its knobs, captions, tooltips, attachments and learn
// rows from these rows; the look and feel picks each knob's face by its size class.
namespace zoro
{
enum class KnobSize
{
    big,  // the four processing knobs, 112 pixels
    small // input and output, 100 pixels, set 6 pixels lower
};

struct KnobSpec
{
    const char* componentId;
    const char* learnButtonId; // the knob's MIDI-learn button on the settings panel
    const char* caption;       // under the knob and beside its learn button
    const char* tooltip;       // of the knob and of its caption
    KnobSize size;
};

inline constexpr std::array<KnobSpec, 6> kKnobTable{{
    {"knob-input", "midi-learn-button-input", "INPUT", "Adjust input drive into the compressor stage",
     KnobSize::small},
    {"knob-compress", "midi-learn-button-compress", "COMPRESS",
     "Controls overall compression amount (threshold + ratio)", KnobSize::big},
    {"knob-punch", "midi-learn-button-punch", "PUNCH",
     "Shape transients: lower is smoother, higher is snappier", KnobSize::big},
    {"knob-crush", "midi-learn-button-crush", "CRUSH", "Add harmonic saturation and grit", KnobSize::big},
    {"knob-output", "midi-learn-button-output", "OUTPUT", "Set final output/makeup gain", KnobSize::small},
    {"knob-mix", "midi-learn-button-mix", "MIX", "Blend dry and compressed signals (parallel compression)",
     KnobSize::big},
}};

// The row of the knob with this component ID, or null for any other component.
constexpr const KnobSpec* findKnob(std::string_view componentId)
{
    for (const auto& knob : kKnobTable)
        if (componentId == knob.componentId)
            return &knob;

    return nullptr;
}
} // namespace zoro
