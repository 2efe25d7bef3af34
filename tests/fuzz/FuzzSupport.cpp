/*
 * Holds what the fuzz targets share from one input to the next: the JUCE instance, the temporary
 * input file and the list of clean-up functions. A failed check prints its text and aborts, which
 * the fuzzer sees as a crash. Finishing runs the clean-ups first and deletes the JUCE instance
 * last.
 */
#include "FuzzTarget.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

void fuzzCheckFailed(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

namespace
{
juce::ScopedJuceInitialiser_GUI* juceInstance = nullptr;

std::vector<std::function<void()>>& releases()
{
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

void initialiseJuceForFuzzing()
{
    if (juceInstance == nullptr)
        juceInstance = new juce::ScopedJuceInitialiser_GUI();
}

void releaseWhenFuzzingFinishes(std::function<void()> release)
{
    releases().push_back(std::move(release));
}

const juce::File* inputAsFile(const std::uint8_t* data, std::size_t size, std::size_t maxBytes)
{
    static juce::TemporaryFile* file = nullptr;
    keepForFuzzing(file);
    if (size > maxBytes)
        return nullptr;

    FUZZ_CHECK(file->getFile().replaceWithData(data, size));
    return &file->getFile();
}

void finishFuzzing()
{
    // Newest first, so an object is released before older ones it may rely on.
    for (auto release = releases().rbegin(); release != releases().rend(); ++release)
        (*release)();
    releases().clear();
    delete juceInstance;
    juceInstance = nullptr;
}
