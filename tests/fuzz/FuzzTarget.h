#pragma once

#include <cstddef>
#include <cstdint>

// The entry point every fuzz target defines: libFuzzer calls it in the fuzzing build, and the replay
// driver calls it for each file of the target's corpus in the normal test run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Ends the run with a message when a property of the product does not hold for an input.
[[noreturn]] void fuzzCheckFailed(const char* what);

#define FUZZ_CHECK(condition)                                                                                \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
            fuzzCheckFailed(#condition);                                                                     \
    } while (false)

// Starts the framework once for the whole run and keeps it until the process ends: the fuzzer exits
// without unwinding, so nothing that needs JUCE may be destroyed by the exit handlers.
void initialiseJuceForFuzzing();
