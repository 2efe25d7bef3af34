#pragma once

#include "Batch.h"

// How a render goes, told on stderr. quiet leaves only the errors; terminal says whether stderr is one.

// The single-file form: on a terminal a bar for inputs longer than 30 s, and at the end one line with
// the realtime factor.
class SingleFileDisplay final : public BatchObserver
{
public:
    SingleFileDisplay(bool quiet, bool terminal);

    void fileFinished(const FileJob& job) override;
    void progressChanged(const BatchProgress& progress) override;
    // Ends the bar's line, so that whatever is printed next starts on a line of its own.
    void finish();

private:
    void drawBar(int percent);

    bool quiet;
    bool terminal;
    int lastPercent = -1;
};

// Many files: on a terminal one line redrawn in place, with a bar, the files done and the audio time;
// elsewhere one line for each file rendered. Each failure gets its line, as it happens.
class BatchDisplay final : public BatchObserver
{
public:
    BatchDisplay(bool quiet, bool terminal);

    void fileFinished(const FileJob& job) override;
    void progressChanged(const BatchProgress& progress) override;
    // Clears the progress line.
    void finish();

private:
    void draw();

    bool quiet;
    bool terminal;
    bool shown = false;
    BatchProgress latest;
};

// "Rendered 31 of 32 files (1 failed): 32:00 of audio in 12.3 s, 156.0x realtime", for the end of a batch.
juce::String batchSummary(const std::vector<FileJob>& jobs, double seconds);
