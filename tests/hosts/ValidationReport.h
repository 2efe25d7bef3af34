#pragma once

#include <juce_core/juce_core.h>

#include <iostream>

// One line per check and format: PASS, FAIL or SKIP, the format, the check and what was seen.
class ValidationReport
{
public:
    // Collects the first failure of one check; later ones only add to the count.
    class Check
    {
    public:
        bool expect(bool condition, const juce::String& whatWentWrong)
        {
            if (!condition)
            {
                if (failures++ == 0)
                    firstFailure = whatWentWrong;
            }
            return condition;
        }

        bool passed() const { return failures == 0; }

        juce::String summary() const
        {
            return failures <= 1 ? firstFailure
                                 : firstFailure + " (and " + juce::String(failures - 1) + " more)";
        }

        juce::String detail; // shown on a passing line

    private:
        int failures = 0;
        juce::String firstFailure;
    };

    void record(const juce::String& format, const juce::String& name, const Check& check)
    {
        if (check.passed())
            line("PASS", format, name, check.detail);
        else
            fail(format, name, check.summary());
    }

    void fail(const juce::String& format, const juce::String& name, const juce::String& why)
    {
        ++numFailed;
        line("FAIL", format, name, why);
    }

    void skip(const juce::String& format, const juce::String& name, const juce::String& why)
    {
        line("SKIP", format, name, why);
    }

    int failures() const { return numFailed; }

private:
    static void line(const char* verdict, const juce::String& format, const juce::String& name,
                     const juce::String& text)
    {
        std::cout << verdict << "  " << format.paddedRight(' ', 5) << name.paddedRight(' ', 34) << text
                  << std::endl;
    }

    int numFailed = 0;
};
