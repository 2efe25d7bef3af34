#pragma once

#include <juce_core/juce_core.h>

namespace zoro
{
// Where the update check and the download page point. The build sets the defaults (CMake cache variables
// ZORO_VENDOR_HOST, ZORO_UPDATE_DEV_HOST and ZORO_UPDATE_ASK_DEV_SERVER); two environment variables
// override them at run time, for development and tests:
//   ZORO_VENDOR_HOST     the vendor's web site: a host name with an optional ":port". It names the two
//                        HTTPS update servers (with and without "www.") and the host of the download page.
//   ZORO_UPDATE_SERVERS  comma-separated base addresses ("http://..." or "https://..."), asked in order
//                        in place of the default list; set but empty, no server is asked (tests, offline).
namespace UpdateServers
{
inline constexpr const char* kVendorHostVariable = "ZORO_VENDOR_HOST";
inline constexpr const char* kServerListVariable = "ZORO_UPDATE_SERVERS";
inline constexpr int kDevelopmentServerPort = 3000;

// True for a host name made of letters, digits, dots and hyphens, optionally followed by ":" and a port
// number. Anything else could change the shell command the browser launcher builds from the download address.
bool isValidHost(const juce::String& host);

// The base addresses of a comma-separated list, trimmed and without trailing slashes. Entries that are not
// http or https addresses with a valid host and a plain path are dropped.
juce::StringArray parseServerList(const juce::String& list);

// The default servers for a vendor host: https://host, https://www.host and, when the build asks it, the
// development server on this machine.
juce::StringArray makeDefaultServers(const juce::String& vendorHost);

// The vendor host in effect: the environment's when it is valid, else the build's default.
juce::String getVendorHost();

// The update servers in effect, in the order they are asked.
juce::StringArray getUpdateServers();
} // namespace UpdateServers

// The page where users download the latest release: https://<vendor host>/downloads/zororeva-vevu.
juce::URL getDownloadPageUrl();
} // namespace zoro
