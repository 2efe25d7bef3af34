// Linked into every test program built on the shared code: a JUCE assertion that fires while a test runs
// ends that test with a failure instead of a log line nobody reads. Assertions are logged in the sanitizer
// builds.
// Fuzzing sets ZORO_JUCE_ASSERTIONS_LOG_ONLY: JUCE's XML parser asserts on names that it accepts from
// hostile text, so there the assertions are printed while crashes and sanitizer reports stay fatal.
#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>

namespace
{
class FailingAssertionLogger final : public juce::Logger
{
public:
    FailingAssertionLogger() { juce::Logger::setCurrentLogger(this); }
    ~FailingAssertionLogger() override { juce::Logger::setCurrentLogger(nullptr); }

private:
    void logMessage(const juce::String& message) override
    {
        std::fprintf(stderr, "%s\n", message.toRawUTF8());
        if (message.startsWith("JUCE Assertion failure") &&
            std::getenv("ZORO_JUCE_ASSERTIONS_LOG_ONLY") == nullptr)
            std::abort();
    }
};

const FailingAssertionLogger failingAssertionLogger;
} // namespace
