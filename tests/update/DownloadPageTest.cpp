// The download page opens through the system's browser launcher, with the vendor host in effect.
#include "ScopedEnvironmentVariable.h"
#include "StandInBrowserLauncher.h"
#include "update/UpdateServers.h"

#include <gtest/gtest.h>

using namespace zoro;

namespace
{
TEST(DownloadPage, OpensTheProductPageOnTheVendorHost)
{
    const StandInBrowserLauncher browser;
    // The value may carry a port: 8443 has to reappear in the opened address.
    const ScopedEnvironmentVariable vendor(UpdateServers::kVendorHostVariable, "downloads.example.test:8443");

    EXPECT_TRUE(getDownloadPageUrl().launchInDefaultBrowser());
    EXPECT_EQ(browser.waitForOpenedAddresses(),
              "https://downloads.example.test:8443/downloads/zororeva-vevu\n");
}

TEST(DownloadPage, AVendorHostThatIsNotAHostNameNeverReachesTheShell)
{
    const StandInBrowserLauncher browser;
    const auto marker = browser.getFolder().getChildFile("injected");
    // Placed inside a double-quoted shell argument, this value would close the quotes and run
    // touch, creating the marker file.
    const ScopedEnvironmentVariable vendor(
        UpdateServers::kVendorHostVariable,
        ("x.test\"; touch '" + marker.getFullPathName() + "'; \"").toStdString());

    EXPECT_TRUE(getDownloadPageUrl().launchInDefaultBrowser());
    // The rejected value gives way to the built-in host, so the launch still succeeds and opens
    // one ordinary address; the absent marker shows that no command ran.
    EXPECT_EQ(browser.waitForOpenedAddresses(), "https://" ZORO_VENDOR_HOST "/downloads/zororeva-vevu\n");
    EXPECT_FALSE(marker.exists());
}
} // namespace
