// The main of the test programs that draw, open components, run timers or wait for messages: one JUCE
// message manager for the whole run, started before the first test and shut down after the last.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
