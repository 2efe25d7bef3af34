/*
 * Builds the whole report as text from the inside out: small functions turn numbers and strings
 * into JSON, and the object and array writers join such finished pieces without looking into them.
 * A raw string must therefore pass through the quoting function before it becomes a value. Nothing
 * is kept between calls; the only thing handed down is the depth, which must match the real
 * nesting for the indentation to come out right but does not affect validity.
 */
#include "JsonReport.h"
#include "LoudnessReport.h"
#include "base/ProductInfo.h"

#include <cmath>
#include <cstdio>
#include <utility>

using namespace zoro;

namespace
{
// JSON text, written by hand: the framework's writer escapes control characters in ways JSON does not
// know ("\a"), and a file name may hold any of them.
juce::String jsonString(const juce::String& text)
{
    // Returns the text with its quotes, ready to be used as a value.
    juce::String escaped = "\"";
    for (auto character : text)
    {
        switch (character)
        {
            case '"':
                escaped << "\\\"";
                break;
            case '\\':
                escaped << "\\\\";
                break;
            case '\n':
                escaped << "\\n";
                break;
            case '\r':
                escaped << "\\r";
                break;
            case '\t':
                escaped << "\\t";
                break;
            default:
                if (character < 0x20)
                    escaped << "\\u" << juce::String::toHexString((int)character).paddedLeft('0', 4);
                else
                    escaped += juce::String::charToString(character);
        }
    }
    return escaped + "\"";
}

// A figure to two decimals, or null where it does not exist.
juce::String jsonNumber(double value)
{
    // JSON has no infinity or NaN, and silence gives a loudness of minus infinity. A value of
    // -14.056 is written as -14.06.
    return std::isfinite(value) ? juce::String(value, 2) : juce::String("null");
}

// Takes 64 bits because a frame count can pass 2^31, which at 48 kHz is about 12.4 hours.
juce::String jsonInteger(juce::int64 value)
{
    return juce::String(value);
}

// Members already written as JSON, laid out two spaces a level, starting at the given depth.
using Members = std::vector<std::pair<const char*, juce::String>>;

// The depth is that of the line the opening brace stands on; that brace gets no indent as it
// follows a name. At depth 1 the members are indented by four spaces and the closing brace by two.
// Order is kept and repeated names are not merged.
juce::String jsonObject(const Members& members, int depth)
{
    const auto indent = juce::String::repeatedString("  ", depth + 1);
    juce::StringArray lines;
    for (const auto& [name, value] : members)
        lines.add(indent + jsonString(name) + ": " + value);
    return "{\n" + lines.joinIntoString(",\n") + "\n" + juce::String::repeatedString("  ", depth) + "}";
}

// Items must have been written for depth + 1, since only their first line is indented here.
juce::String jsonArray(const juce::StringArray& items, int depth)
{
    if (items.isEmpty())
        return "[]";
    const auto indent = juce::String::repeatedString("  ", depth + 1);
    juce::StringArray lines;
    for (const auto& item : items)
        lines.add(indent + item);
    return "[\n" + lines.joinIntoString(",\n") + "\n" + juce::String::repeatedString("  ", depth) + "]";
}

// Without a measurement the figures are left out altogether, so a null always means that the file
// was measured and the figure does not exist.
juce::String figures(const juce::File& file, const LoudnessFigures& loudness, bool measured, int depth)
{
    Members members{{"path", jsonString(file.getFullPathName())}};
    if (measured)
    {
        members.push_back({"integratedLufs", jsonNumber(loudness.integratedLufs)});
        members.push_back({"loudnessRangeLu", jsonNumber(loudness.loudnessRangeLu)});
        members.push_back({"truePeakDbtp", jsonNumber(loudness.truePeakDbtp)});
        members.push_back({"samplePeakDbfs", jsonNumber(loudness.samplePeakDbfs)});
    }
    return jsonObject(members, depth);
}

juce::String change(const LoudnessFigures& in, const LoudnessFigures& out, int depth)
{
    return jsonObject(
        {{"integratedLu", jsonNumber(loudnessChange(in.integratedLufs, out.integratedLufs))},
         {"loudnessRangeLu", jsonNumber(loudnessChange(in.loudnessRangeLu, out.loudnessRangeLu))},
         {"truePeakDb", jsonNumber(loudnessChange(in.truePeakDbtp, out.truePeakDbtp))},
         {"samplePeakDb", jsonNumber(loudnessChange(in.samplePeakDbfs, out.samplePeakDbfs))}},
        depth);
}

// Anything not rendered is written as failed, so the caller must first drop jobs in other states.
// Nested objects get depth + 1 because they start on this object's member lines.
juce::String fileEntry(const FileJob& job, int depth)
{
    const auto rendered = job.status == FileJob::Status::rendered;
    Members members{{"status", jsonString(rendered ? "rendered" : "failed")},
                    {"input", figures(job.input, job.inputLoudness, rendered, depth + 1)},
                    {"output", figures(job.output, job.outputLoudness, rendered, depth + 1)}};
    if (rendered)
    {
        members.push_back({"change", change(job.inputLoudness, job.outputLoudness, depth + 1)});
        members.push_back({"channels", jsonInteger(job.numChannels)});
        members.push_back({"sampleRate", juce::String(job.sampleRate)});
        members.push_back({"frames", jsonInteger(job.numFrames)});
        // Rounded to milliseconds; the exact length is in frames.
        members.push_back({"seconds", juce::String(job.audioSeconds(), 3)});
    }
    else
    {
        // Quoted like a path, since a message may contain quotes or backslashes.
        members.push_back({"error", jsonString(job.error)});
    }
    return jsonObject(members, depth);
}

juce::String parameterValue(const ParameterValue& parameter)
{
    // Switches are stored as floats; 0.5 and above counts as on. The bare word is a JSON boolean,
    // not a string.
    if (parameter.spec->unit == ParameterUnit::toggle)
        return parameter.value >= 0.5f ? "true" : "false";
    // Six significant digits hide the float's rounding: -18.1f is -18.1000003... as a double but
    // prints as -18.1. The longest such text, with sign and exponent, fits easily.
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", (double)parameter.value);
    return text;
}
} // namespace

juce::String jsonReport(const ReportSettings& settings, const std::vector<FileJob>& jobs)
{
    Members parameters;
    for (const auto& parameter : settings.parameters)
        parameters.push_back({parameter.spec->id, parameterValue(parameter)});

    // Depth 2, because the preset is a member of settings, which itself stands at depth 1.
    const auto preset = settings.presetIndex < 0 ? juce::String("null")
                                                 : jsonObject({{"index", jsonInteger(settings.presetIndex)},
                                                               {"name", jsonString(settings.presetName)}},
                                                              2);

    int rendered = 0;
    juce::StringArray files;
    for (const auto& job : jobs)
    {
        // Jobs in any other state appear neither in the list nor in the summary. Of five jobs with
        // three rendered, one failed and one in another state, the summary says 4, 3 and 1.
        if (job.status != FileJob::Status::rendered && job.status != FileJob::Status::failed)
            continue;
        rendered += job.status == FileJob::Status::rendered ? 1 : 0;
        files.add(fileEntry(job, 2));
    }

    // The depths grow with the nesting: 0 for the document, 1 for its members and 2 for theirs.
    return jsonObject({{"tool", jsonString("zororeva-vevu-render")},
                       {"version", jsonString(ProductInfo::kVersion)},
                       {"settings", jsonObject({{"preset", preset},
                                                {"blockSize", jsonInteger(settings.blockSize)},
                                                {"parameters", jsonObject(parameters, 2)}},
                                               1)},
                       {"summary", jsonObject({{"files", jsonInteger(files.size())},
                                               {"rendered", jsonInteger(rendered)},
                                               {"failed", jsonInteger(files.size() - rendered)}},
                                              1)},
                       {"files", jsonArray(files, 1)}},
                      0) +
           "\n";
}
