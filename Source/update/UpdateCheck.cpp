#include "update/UpdateCheck.h"

#include "base/ProductInfo.h"
#include "base/Utf8Check.h"

#include <cstring>

namespace zoro
{
namespace
{
// The update service knows this release by the macOS platform name only.
constexpr const char* kPlatform = "macos";
constexpr const char* kChannel = "stable";

// Scans the text outside string literals, without parsing, for what JUCE's JSON reader cannot take:
// nesting deeper than the limit (it recurses), or a number whose digits overflow its integers (it
// accumulates the digits of a number in 64 bits and those of an exponent in 32, without an overflow
// check; after a minus sign it takes the next character other than a space as the first digit, whatever
// it is). The service never sends a number of more than a few digits or an exponent at all, so a reply
// with more than 18 digits in a row, an exponent of more than 4 digits or a minus sign not followed by a
// digit is not read.
bool isBeyondReaderLimits(const juce::String& text, int nestingLimit)
{
    auto depth = 0;
    auto inString = false;
    auto escaped = false;
    auto digitsInARow = 0;
    auto exponentDigits = -1;     // counting the digits of an exponent when 0 or more
    auto digitMustFollow = false; // after a minus sign
    juce::juce_wchar previous = 0;

    for (auto c : text)
    {
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            previous = c;
            continue;
        }

        const auto isDigit = juce::CharacterFunctions::isDigit(c);
        if (digitMustFollow && !juce::CharacterFunctions::isWhitespace(c))
        {
            if (!isDigit)
                return true;
            digitMustFollow = false;
        }
        if (c == '-')
            digitMustFollow = true;

        digitsInARow = isDigit ? digitsInARow + 1 : 0;
        if (digitsInARow > 18)
            return true;

        if ((c == 'e' || c == 'E') && (juce::CharacterFunctions::isDigit(previous) || previous == '.'))
            exponentDigits = 0;
        else if (exponentDigits >= 0 && isDigit)
        {
            if (++exponentDigits > 4)
                return true;
        }
        else if (!(exponentDigits == 0 && (c == '+' || c == '-')))
            exponentDigits = -1;

        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
        {
            if (++depth > nestingLimit)
                return true;
        }
        else if (c == '}' || c == ']')
            --depth;
        previous = c;
    }

    return false;
}
} // namespace

namespace UpdateCheck
{
juce::URL makeRequestUrl(const juce::String& serverBase)
{
    return juce::URL(serverBase + "/api/updates/latest")
        .withParameter("pluginSlug", ProductInfo::kSlug)
        .withParameter("platform", kPlatform)
        .withParameter("channel", kChannel)
        .withParameter("currentVersion", ProductInfo::kVersion);
}

std::optional<juce::String> readReplyText(const void* data, std::size_t size)
{
    if (!isWellFormedUtf8(static_cast<const char*>(data), size) || std::memchr(data, 0, size) != nullptr)
        return std::nullopt;

    return juce::String::fromUTF8(static_cast<const char*>(data), (int)size);
}

std::optional<UpdateCheckResult> readReply(const juce::String& body)
{
    if (isBeyondReaderLimits(body, kMaxReplyNesting))
        return std::nullopt;

    const auto reply = juce::JSON::parse(body);

    if (reply.getDynamicObject() == nullptr) // arrays are objects to juce::var, not to the service
        return std::nullopt;

    UpdateCheckResult result;
    result.version = reply.getProperty("latestVersion", {}).toString();
    result.available =
        static_cast<bool>(reply.getProperty("updateAvailable", false)) && result.version.isNotEmpty();
    return result;
}
} // namespace UpdateCheck
} // namespace zoro
