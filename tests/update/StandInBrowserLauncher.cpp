/*
 * Writes a small shell script into a scratch folder and puts that folder first on PATH, so that
 * the addresses passed to xdg-open end up in a text file the test can read.
 */
#include "StandInBrowserLauncher.h"

#include <chrono>
#include <thread>

StandInBrowserLauncher::StandInBrowserLauncher()
{
    folder.createDirectory();

    const auto launcher = folder.getChildFile("xdg-open");
    launcher.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record.getFullPathName() + "'\n",
                             false, false, "\n");
    launcher.setExecutePermission(true);

    path = std::make_unique<ScopedEnvironmentVariable>(
        "PATH", (folder.getFullPathName() + ":/usr/bin:/bin").toStdString());
}

StandInBrowserLauncher::~StandInBrowserLauncher()
{
    // PATH gets its former value back before the folder it points to is deleted.
    path.reset();
    folder.deleteRecursively();
}

juce::String StandInBrowserLauncher::waitForOpenedAddresses() const
{
    // The record appears with the script's first write, so its existence is the signal to stop
    // waiting; without one the result is an empty string.
    for (auto waitedMs = 0; waitedMs < 5000 && !record.existsAsFile(); waitedMs += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // lets the launcher finish its line
    return record.loadFileAsString();
}
