// Runs the processor's audio path inside a function that RealtimeSanitizer treats as real-time: any
// allocation, lock or blocking call made there, in our code or in JUCE's, ends the run with a report.
// Compiled with clang and -fsanitize=realtime; everything it calls is the project's own build.
#include "RealtimeScenarios.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
void processInRealtimeContext() [[clang::nonblocking]]
{
    processRealtimeScenarioBlock();
}

void allocateInRealtimeContext() [[clang::nonblocking]]
{
    // Deliberately unsafe: proves that the sanitizer is active in this build.
    void* volatile memory = std::malloc(64);
    std::free(memory);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--self-check") == 0)
    {
        allocateInRealtimeContext();
        std::puts("sanitizer inactive: an allocation in a real-time context went unnoticed");
        return 1;
    }

    beginRealtimeScenarios();
    for (int scenario = 0; scenario < realtimeScenarioCount(); ++scenario)
    {
        prepareRealtimeScenario(scenario);
        for (int block = 0; block < realtimeScenarioBlockCount(); ++block)
        {
            fillRealtimeScenarioBlock(block);
            processInRealtimeContext();
        }
        finishRealtimeScenario();
        std::printf("PASS %s\n", realtimeScenarioName(scenario));
        std::fflush(stdout);
    }
    endRealtimeScenarios();
    return 0;
}
