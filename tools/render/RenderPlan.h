#pragma once

#include "CommandLine.h"
#include "Render.h"

#include <vector>

// The files a command line asks to render, checked together before anything runs, so that a batch
// never stops half-way over something that was wrong from the start.
struct RenderPlan
{
    std::vector<FileJob> jobs;
    juce::String error; // one line, when the plan cannot run
    int exitCode = 0;   // with the error: 1 for a folder that cannot be written, 2 for the command line
};

// The single-file form's one job, or a job for every INPUT into --out-dir under its own name as .wav.
// Refused: INPUT and OUTPUT the same file; an --out-dir that is missing, no folder or not writable; a file
// given twice; two inputs that would write one output; an output that is one of the inputs; a report
// file that is one of the audio files.
RenderPlan planRender(const RenderOptions& options);

// "kick.flac" becomes "kick.wav" in the folder.
juce::File outputFileFor(const juce::File& input, const juce::File& folder);
