/*
 * Turns build-time defaults and environment text into the base addresses the update check asks and
 * the download page address. A server list from the environment replaces the default list
 * outright; otherwise the list is built from the vendor host. Environment values are read afresh
 * on each call, and none is used until its host has passed the same check.
 */
#include "update/UpdateServers.h"

#include "base/ProductInfo.h"

#include <cstdlib>
#include <optional>

#ifndef ZORO_VENDOR_HOST
#error "ZORO_VENDOR_HOST is set by cmake/UpdateServers.cmake"
#endif

namespace zoro
{
namespace
{
constexpr const char* kDevelopmentHost = ZORO_UPDATE_DEV_HOST;
constexpr bool kAskDevelopmentServer = ZORO_UPDATE_ASK_DEV_SERVER != 0;

constexpr const char* kLettersAndDigits = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool isPlainPath(const juce::String& path)
{
    // An empty path passes, but "?", "#" and "%" do not, because the request path is appended to
    // this text later.
    return path.isEmpty() ||
           (path.startsWithChar('/') && path.containsOnly(juce::String(kLettersAndDigits) + "/._~-"));
}

// Nothing when the variable is not set; set but empty is a value of its own.
std::optional<juce::String> readEnvironment(const char* name)
{
    if (const auto* value = std::getenv(name))
        return juce::String::fromUTF8(value).trim();

    return std::nullopt;
}
} // namespace

namespace UpdateServers
{
bool isValidHost(const juce::String& host)
{
    const auto name = host.upToFirstOccurrenceOf(":", false, false);
    const auto hasPort = host.containsChar(':');
    const auto port = host.fromFirstOccurrenceOf(":", false, false);

    if (name.isEmpty() || name.length() > 253 || name.startsWithChar('.') || name.startsWithChar('-') ||
        !name.containsOnly(juce::String(kLettersAndDigits) + ".-"))
        return false;

    if (!hasPort)
        return true;

    // The length limit comes before the conversion, so the number is at most 99999 and cannot
    // overflow: "65535" passes, "65536" and a bare "host:" fail.
    return port.isNotEmpty() && port.length() <= 5 && port.containsOnly("0123456789") &&
           port.getIntValue() > 0 && port.getIntValue() <= 65535;
}

juce::StringArray parseServerList(const juce::String& list)
{
    juce::StringArray servers;

    for (auto entry : juce::StringArray::fromTokens(list, ",", {}))
    {
        entry = entry.trim();

        while (entry.endsWithChar('/'))
            entry = entry.dropLastCharacters(1);

        // Without "://" the whole entry lands in the scheme and the rest is empty, so
        // "example.com" and blank entries are dropped below.
        const auto scheme = entry.upToFirstOccurrenceOf("://", false, false).toLowerCase();
        const auto rest = entry.fromFirstOccurrenceOf("://", false, false);
        const auto host = rest.upToFirstOccurrenceOf("/", false, false);
        const auto path = rest.substring(host.length());

        if ((scheme == "http" || scheme == "https") && isValidHost(host) && isPlainPath(path))
            servers.add(entry);
    }

    return servers;
}

juce::StringArray makeDefaultServers(const juce::String& vendorHost)
{
    juce::StringArray servers{"https://" + vendorHost, "https://www." + vendorHost};

    if (kAskDevelopmentServer)
        servers.add("http://" + juce::String(kDevelopmentHost) + ":" + juce::String(kDevelopmentServerPort));

    return servers;
}

juce::String getVendorHost()
{
    const auto fromEnvironment = readEnvironment(kVendorHostVariable);
    // A variable set to empty text fails the host check and gives the build's default.
    return fromEnvironment && isValidHost(*fromEnvironment) ? *fromEnvironment
                                                            : juce::String(ZORO_VENDOR_HOST);
}

juce::StringArray getUpdateServers()
{
    // A list whose entries are all dropped stays empty; it does not fall back to the defaults.
    if (const auto fromEnvironment = readEnvironment(kServerListVariable))
        return parseServerList(*fromEnvironment);

    return makeDefaultServers(getVendorHost());
}
} // namespace UpdateServers

juce::URL getDownloadPageUrl()
{
    return juce::URL("https://" + UpdateServers::getVendorHost() + "/downloads/" + ProductInfo::kSlug);
}
} // namespace zoro
