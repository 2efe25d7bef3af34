#include "FuzzTarget.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

void fuzzCheckFailed(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void initialiseJuceForFuzzing()
{
    static const auto* juceInstance = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused(juceInstance);
}
