/*
 * Turns the loudness figures of rendered jobs into aligned plain text. loudnessReport() walks the
 * jobs, row() lays out one figure before and after with its change, and figureText() words each
 * number. Nothing is kept between calls, and a figure that was not measured travels as NaN until
 * it is printed as n/a.
 */
#include "LoudnessReport.h"

#include <cmath>

namespace
{
juce::String figureText(double value, bool signedChange)
{
    if (std::isnan(value))
        return "n/a";
    if (std::isinf(value))
        return value < 0.0 ? "-inf" : "inf";
    // Rounded first, so that a change of -0.01 reads 0.0 rather than -0.0.
    const auto rounded = std::round(value * 10.0) / 10.0;
    // std::round keeps the sign, so -0.04 becomes -0.0; that compares equal to 0.0 and is swapped
    // for the positive zero.
    const auto text = juce::String(rounded == 0.0 ? 0.0 : rounded, 1);
    return signedChange && rounded > 0.0 ? "+" + text : text;
}

juce::String row(const char* name, double before, double after)
{
    // These widths (2 + 28, then 8, 9 and 9) must match the heading line in loudnessReport(),
    // whose blank first column is 30 wide.
    return "  " + juce::String(name).paddedRight(' ', 28) + figureText(before, false).paddedLeft(' ', 8) +
           figureText(after, false).paddedLeft(' ', 9) +
           figureText(loudnessChange(before, after), true).paddedLeft(' ', 9) + "\n";
}
} // namespace

double loudnessChange(double before, double after)
{
    // Infinities are turned away too: from silence at -inf to -20 the difference would read as an
    // infinite change.
    return std::isfinite(before) && std::isfinite(after) ? after - before : std::nan("");
}

juce::String loudnessReport(const std::vector<FileJob>& jobs)
{
    juce::String text;
    for (const auto& job : jobs)
    {
        if (job.status != FileJob::Status::rendered)
            continue;
        const auto& in = job.inputLoudness;
        const auto& out = job.outputLoudness;
        text << job.input.getFileName() << " -> " << job.output.getFileName() << "\n"
             << juce::String().paddedRight(' ', 30) << juce::String("input").paddedLeft(' ', 8)
             << juce::String("output").paddedLeft(' ', 9) << juce::String("change").paddedLeft(' ', 9) << "\n"
             << row("integrated loudness (LUFS)", in.integratedLufs, out.integratedLufs)
             << row("loudness range (LU)", in.loudnessRangeLu, out.loudnessRangeLu)
             << row("true peak (dBTP)", in.truePeakDbtp, out.truePeakDbtp)
             << row("sample peak (dBFS)", in.samplePeakDbfs, out.samplePeakDbfs);
    }
    return text;
}
