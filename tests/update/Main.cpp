// The update check reports through the message queue, so the tests run with JUCE's message manager in place
// and pump its loop while they wait. Requests to the loopback test servers must not go through a proxy.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
