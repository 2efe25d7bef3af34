#pragma once

#include "Render.h"

#include <vector>

// The loudness of each rendered file before and after, as a table for people: one block per file, the
// input's figure, the output's and the change.
juce::String loudnessReport(const std::vector<FileJob>& jobs);

// The change from one figure to another, or NaN when either does not exist.
double loudnessChange(double before, double after);
