#pragma once

#include "ScopedEnvironmentVariable.h"

#include <juce_core/juce_core.h>

#include <memory>

// JUCE opens web pages on Linux with `/bin/sh -c 'xdg-open "<address>" || <other browsers>'`. This puts a
// stand-in xdg-open first on PATH, for the life of the object, that records each address it is given.
class StandInBrowserLauncher
{
public:
    StandInBrowserLauncher();
    ~StandInBrowserLauncher();

    StandInBrowserLauncher(const StandInBrowserLauncher&) = delete;
    StandInBrowserLauncher& operator=(const StandInBrowserLauncher&) = delete;

    // The addresses opened so far, one a line, once the first has been recorded (or after five seconds).
    juce::String waitForOpenedAddresses() const;

    // A scratch folder that goes away with the launcher.
    const juce::File& getFolder() const { return folder; }

private:
    juce::File folder = juce::File::createTempFile("zoro-launcher");
    juce::File record = folder.getChildFile("opened.txt");
    std::unique_ptr<ScopedEnvironmentVariable> path;
};
