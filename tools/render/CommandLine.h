#pragma once

#include "plugin/Parameters.h"

#include <juce_core/juce_core.h>

#include <vector>

// One "--set ID=VALUE": which entry of kParameters, and the value in that parameter's own units.
struct ParameterSetting
{
    int parameterIndex = 0;
    float value = 0.0f;
};

struct RenderOptions
{
    enum class Mode
    {
        render,
        help,
        listPresets
    };

    static constexpr int kDefaultBlockSize = 512;
    // Far beyond any host's block; keeps a typo from allocating gigabytes.
    static constexpr int kMaximumBlockSize = 65536;
    // Files rendered at once; far more than the cores of any machine this runs on.
    static constexpr int kMaximumJobs = 256;

    Mode mode = Mode::render;
    juce::Array<juce::File> inputs;         // one, with output; or any number, with outputFolder
    juce::File output;                      // the single-file form's OUTPUT; unset with outputFolder
    juce::File outputFolder;                // --out-dir; unset in the single-file form
    juce::String preset;                    // name or index as typed; empty when none is asked for
    std::vector<ParameterSetting> settings; // in command-line order, so a later one wins
    int blockSize = kDefaultBlockSize;
    int jobs = 0; // 0: one per core
    bool quiet = false;
    bool report = false;   // --report: loudness figures on stdout
    juce::File reportJson; // --report-json; unset when none is asked for

    bool isBatch() const { return outputFolder != juce::File(); }
};

struct ParsedCommandLine
{
    RenderOptions options;
    juce::String error; // one line for the user; empty when the arguments are fine
};

// Relative paths are taken from workingDirectory.
ParsedCommandLine parseCommandLine(const juce::StringArray& arguments, const juce::File& workingDirectory);

// Parses VALUE of "--set ID=VALUE" for the given parameter: a number in its units (an optional "dB" or
// "%" suffix is allowed), or 0/1/off/on/false/true for a switch. Returns an error line, or empty.
juce::String parseParameterValue(const zoro::ParameterSpec& spec, const juce::String& text, float& value);

juce::String helpText();
