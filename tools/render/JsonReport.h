#pragma once

#include "ProcessorSetup.h"
#include "Render.h"

#include <vector>

// What the JSON report says about the settings: the preset (index -1 for none) and every parameter's
// value as the render used it.
struct ReportSettings
{
    int presetIndex = -1;
    juce::String presetName;
    int blockSize = 0;
    std::vector<ParameterValue> parameters;
};

// The report as one JSON document: the tool and its version, the settings, a summary, and for each
// file its status, layout, length and loudness figures in and out with the change (null where a
// figure does not exist), or the error. The README describes every field.
juce::String jsonReport(const ReportSettings& settings, const std::vector<FileJob>& jobs);
