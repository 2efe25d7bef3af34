#include "UpdateCheck.h"

#include "ProductInfo.h"
#include "Utf8Check.h"

namespace
{
// The update service knows this release by the macOS platform name only.
constexpr const char* kPlatform = "macos";
constexpr const char* kChannel = "stable";

// Counts the nesting of objects and arrays outside string literals, without parsing.
bool nestsDeeperThan(const juce::String& text, int limit)
{
    auto depth = 0;
    auto inString = false;
    auto escaped = false;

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
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > limit)
                return true;
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
    }

    return false;
}
// JUCE's JSON reader accumulates an integer's digits without an overflow check; the service never sends
// a number of more than a few digits, so a reply holding one longer than fits in 64 bits is not read.
bool hasOverlongNumber(const juce::String& text)
{
    int digitsInARow = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        digitsInARow = juce::CharacterFunctions::isDigit(*p) ? digitsInARow + 1 : 0;
        if (digitsInARow > 18)
            return true;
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
    if (!isWellFormedUtf8(static_cast<const char*>(data), size))
        return std::nullopt;

    return juce::String::fromUTF8(static_cast<const char*>(data), (int)size);
}

std::optional<UpdateCheckResult> readReply(const juce::String& body)
{
    if (nestsDeeperThan(body, kMaxReplyNesting) || hasOverlongNumber(body))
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
