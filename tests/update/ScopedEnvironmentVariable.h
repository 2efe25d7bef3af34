#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets (or, given no value, unsets) an environment variable for the life of the object and then restores the
// value it had.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(std::string variableName, const std::optional<std::string>& value)
        : name(std::move(variableName))
    {
        if (const auto* old = std::getenv(name.c_str()))
            previous = old;

        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

    ~ScopedEnvironmentVariable()
    {
        if (previous)
            setenv(name.c_str(), previous->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string name;
    std::optional<std::string> previous;
};
