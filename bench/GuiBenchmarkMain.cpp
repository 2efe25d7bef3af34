// The main of the benchmarks: Google Benchmark's, with JUCE's message manager in place for the whole run
// (the processor starts a message-thread timer).
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
