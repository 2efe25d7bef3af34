// Linked into the test programs that draw or open components: one JUCE message manager for the whole run,
// started before the first test and shut down after the last.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

[[maybe_unused]] const auto* const guiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);
} // namespace
