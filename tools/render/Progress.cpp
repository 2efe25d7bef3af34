/*
 * Writes progress, results and errors to stderr while files render, and builds the closing line of
 * a batch. Both displays receive progressChanged and fileFinished calls and redraw a line in place
 * with a carriage return, so each remembers whether such a line is open: lastPercent in one, shown
 * in the other. finish() closes that line and has to come before other output to the terminal. The
 * small text helpers turn seconds and percentages into words for both displays and the summary.
 */
#include "Progress.h"

#include <cmath>
#include <cstdio>

namespace
{
juce::String channelsText(int numChannels)
{
    return numChannels == 1 ? "mono" : "stereo";
}

// Both times are checked because a zero render time would divide by zero and an empty file has no
// speed; 60 s rendered in 0.5 s gives "120.0x realtime".
juce::String speedText(double audioSeconds, double seconds)
{
    if (audioSeconds <= 0.0 || seconds <= 0.0)
        return "n/a";
    return juce::String(audioSeconds / seconds, 1) + "x realtime";
}

// 4:31, or 1:04:31 from an hour on.
juce::String clockText(double seconds)
{
    // Rounding comes before the split into units, so 59.6 s becomes 60 and reads "1:00", not
    // "0:60". 3871 s gives 1 hour, minute 4 padded to "04", and "31".
    const auto total = (juce::int64)std::llround(std::fmax(seconds, 0.0));
    const auto minutes = juce::String((total / 60) % 60).paddedLeft('0', total >= 3600 ? 2 : 1);
    const auto rest = minutes + ":" + juce::String(total % 60).paddedLeft('0', 2);
    return total >= 3600 ? juce::String(total / 3600) + ":" + rest : rest;
}

juce::String bar(int percent, int width)
{
    // The division rounds down, so at width 40 a 99 % bar has 39 marks and the last one appears
    // only at 100 %.
    const auto filled = percent * width / 100;
    return "[" + juce::String::repeatedString("#", filled) +
           juce::String::repeatedString("-", width - filled) + "]";
}

int percentOf(double done, double total)
{
    // An unknown total of 0 gives 0 %, and a done time beyond the total stays at 100 %, which
    // keeps the repeat counts in bar() from going negative.
    return total > 0.0 ? juce::jlimit(0, 100, (int)(100.0 * done / total)) : 0;
}

void printError(const juce::String& message)
{
    std::fprintf(stderr, "zororeva-vevu-render: %s\n", message.toRawUTF8());
}
} // namespace

SingleFileDisplay::SingleFileDisplay(bool quietRun, bool onTerminal) : quiet(quietRun), terminal(onTerminal)
{
}

void SingleFileDisplay::drawBar(int percent)
{
    // Progress may be reported far more often than the percentage moves; equal values are not
    // drawn again. The initial -1 lets 0 % through.
    if (percent == lastPercent)
        return;
    // The text has the same width at every percentage, so the new line covers the old one without
    // clearing it.
    std::fprintf(stderr, "\rRendering %s %3d%%", bar(percent, 40).toRawUTF8(), percent);
    std::fflush(stderr);
    lastPercent = percent;
}

void SingleFileDisplay::progressChanged(const BatchProgress& progress)
{
    constexpr double barMinimumSeconds = 30.0;
    if (!quiet && terminal && progress.audioSecondsTotal > barMinimumSeconds)
        drawBar(percentOf(progress.audioSecondsDone, progress.audioSecondsTotal));
}

void SingleFileDisplay::fileFinished(const FileJob& job)
{
    if (job.status != FileJob::Status::rendered || quiet)
        return;
    // The last progress report may have come before the end, so a bar that was drawn is brought to
    // 100 % before its line closes.
    if (lastPercent >= 0)
        drawBar(100);
    finish();

    const auto seconds = job.audioSeconds();
    std::fprintf(stderr, "Rendered %.2f s of %s audio at %g Hz in %.3f s: %s (processor alone: %s)\n",
                 seconds, channelsText(job.numChannels).toRawUTF8(), job.sampleRate, job.renderSeconds,
                 speedText(seconds, job.renderSeconds).toRawUTF8(),
                 speedText(seconds, job.processorSeconds).toRawUTF8());
}

void SingleFileDisplay::finish()
{
    // A second call prints nothing, since lastPercent is then -1 again.
    if (lastPercent >= 0)
        std::fputc('\n', stderr);
    lastPercent = -1;
}

BatchDisplay::BatchDisplay(bool quietRun, bool onTerminal) : quiet(quietRun), terminal(onTerminal) {}

void BatchDisplay::draw()
{
    if (quiet || !terminal)
        return;
    const auto percent = percentOf(latest.audioSecondsDone, latest.audioSecondsTotal);
    // The counts and times change in width, so the line is cleared to its end before each redraw.
    std::fprintf(stderr, "\r\033[KRendering %s %d/%d files, %s of %s audio", bar(percent, 30).toRawUTF8(),
                 latest.filesDone, latest.filesTotal, clockText(latest.audioSecondsDone).toRawUTF8(),
                 clockText(latest.audioSecondsTotal).toRawUTF8());
    std::fflush(stderr);
    shown = true;
}

void BatchDisplay::progressChanged(const BatchProgress& progress)
{
    // Kept so that fileFinished can redraw the line after an error without a new report.
    latest = progress;
    draw();
}

void BatchDisplay::fileFinished(const FileJob& job)
{
    if (job.status == FileJob::Status::failed)
    {
        // The progress line is cleared first, or the error would be appended to it; draw() then
        // puts it back below the error. The error is printed even when quiet.
        finish();
        printError(job.error);
        draw();
    }
    else if (!quiet && !terminal)
    {
        const auto seconds = job.audioSeconds();
        std::fprintf(stderr, "Rendered '%s' to '%s': %.2f s of %s audio at %g Hz in %.3f s (%s)\n",
                     job.input.getFullPathName().toRawUTF8(), job.output.getFullPathName().toRawUTF8(),
                     seconds, channelsText(job.numChannels).toRawUTF8(), job.sampleRate, job.renderSeconds,
                     speedText(seconds, job.renderSeconds).toRawUTF8());
    }
}

void BatchDisplay::finish()
{
    if (shown)
        std::fputs("\r\033[K", stderr);
    shown = false;
}

juce::String batchSummary(const std::vector<FileJob>& jobs, double seconds)
{
    int rendered = 0;
    int failed = 0;
    double audioSeconds = 0.0;
    for (const auto& job : jobs)
    {
        rendered += job.status == FileJob::Status::rendered ? 1 : 0;
        failed += job.status == FileJob::Status::failed ? 1 : 0;
        // Only rendered files count, because a failed or interrupted job may hold frames from a
        // render that was not kept.
        audioSeconds += job.status == FileJob::Status::rendered ? job.audioSeconds() : 0.0;
    }

    auto summary = "Rendered " + juce::String(rendered) + " of " + juce::String((int)jobs.size()) +
                   (jobs.size() == 1 ? " file" : " files");
    // Interrupted and pending jobs are in the total but in neither count, so the two need not add
    // up to it.
    if (failed > 0)
        summary << " (" << failed << " failed)";
    return summary + ": " + clockText(audioSeconds) + " of audio in " + juce::String(seconds, 1) + " s, " +
           speedText(audioSeconds, seconds);
}
