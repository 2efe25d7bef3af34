#pragma once

#include <juce_core/juce_core.h>

#include <stdlib.h>

#include <string>

// A new, empty folder in the temporary directory, named by mkdtemp so that tests running side by side in
// separate processes never share one (juce::File::getNonexistentChildFile looks and creates in two steps);
// an invalid File when it cannot be made.
inline juce::File createUniqueTemporaryFolder(const juce::String& prefix)
{
    std::string pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getChildFile(prefix + "-XXXXXX")
                              .getFullPathName()
                              .toStdString();
    return ::mkdtemp(pattern.data()) != nullptr ? juce::File(juce::String(pattern)) : juce::File();
}
