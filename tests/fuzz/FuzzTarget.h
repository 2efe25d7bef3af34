#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <functional>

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

// Starts the framework once for the whole run. The fuzzer ends the process from inside its loop, so what
// a target keeps between inputs is released, with the framework, only where a run ends normally: the
// replay driver calls finishFuzzing() after the last input.
void initialiseJuceForFuzzing();
void releaseWhenFuzzingFinishes(std::function<void()> release);
void finishFuzzing();

// The input written to a temporary file that is kept for the whole run, for the targets that read files;
// null for an input larger than maxBytes.
const juce::File* inputAsFile(const std::uint8_t* data, std::size_t size, std::size_t maxBytes = 1 << 20);

// Creates the object on first use and releases it in finishFuzzing(), before the framework goes.
template<typename Object>
Object& keepForFuzzing(Object*& object)
{
    if (object == nullptr)
    {
        initialiseJuceForFuzzing();
        object = new Object();
        releaseWhenFuzzingFinishes(
            [&object]
            {
                delete object;
                object = nullptr;
            });
    }
    return *object;
}
