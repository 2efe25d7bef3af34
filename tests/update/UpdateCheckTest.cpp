// Building the request, reading replies and choosing the servers: pure functions, no network.
#include "update/UpdateCheck.h"
#include "ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace zoro;

namespace
{
// Starts at the path, so that a server base address can be put in front to give the whole expected
// URL.
const char* const kExpectedQuery =
    "/api/updates/latest?pluginSlug=zororeva-vevu&platform=macos&channel=stable"
    "&currentVersion=0.1.0";

// One reply body and what readReply should make of it. With isObject false no result is expected,
// and available and version are not compared.
struct ReplyCase
{
    const char* name;
    std::string body;
    bool isObject;
    bool available;
    std::string version;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in its
    // messages instead of a dump of the struct's bytes.
    friend void PrintTo(const ReplyCase& testCase, std::ostream* out) { *out << testCase.name; }
};

class UpdateReplyTest : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(UpdateReplyTest, ReadsTheTwoMembersOfAnObjectAndRejectsEverythingElse)
{
    const auto& c = GetParam();
    const auto result = UpdateCheck::readReply(c.body);

    // A fatal assertion: when the outcome is of the wrong kind there is nothing sensible to
    // compare below. The check that follows is still needed, because the rejected cases rightly
    // hold no value.
    ASSERT_EQ(result.has_value(), c.isObject);

    if (result)
    {
        EXPECT_EQ(result->available, c.available);
        EXPECT_EQ(result->version, juce::String(c.version));
    }
}

// An update counts only with a version: a true flag without latestVersion is still a valid reply,
// but available is false. The flag may also be the number 1. The cases come in pairs around the
// limits: 100 brackets inside a string pass while 65536 nested arrays are refused, and an integer
// of 18 digits passes while one of 19 is refused. An exponent of -300 passes, one of ten digits
// does not.
INSTANTIATE_TEST_SUITE_P(
    Replies, UpdateReplyTest,
    ::testing::Values(
        ReplyCase{"update", R"({"updateAvailable": true, "latestVersion": "0.2.0", "notes": [1, {"x": 2}]})",
                  true, true, "0.2.0"},
        ReplyCase{"noUpdate", R"({"updateAvailable": false, "latestVersion": "0.1.0"})", true, false,
                  "0.1.0"},
        ReplyCase{"versionMissing", R"({"updateAvailable": true})", true, false, ""},
        ReplyCase{"versionEmpty", R"({"updateAvailable": true, "latestVersion": ""})", true, false, ""},
        ReplyCase{"emptyObject", "{}", true, false, ""},
        ReplyCase{"numberAsFlag", R"({"updateAvailable": 1, "latestVersion": "0.3.0"})", true, true, "0.3.0"},
        ReplyCase{"bracketsInsideStrings",
                  R"({"updateAvailable": true, "latestVersion": ")" + std::string(100, '[') + "\"}", true,
                  true, std::string(100, '[')},
        ReplyCase{"htmlPage", "<!DOCTYPE html><html><body>Not found</body></html>", false, false, ""},
        ReplyCase{"array", R"([{"updateAvailable": true, "latestVersion": "0.2.0"}])", false, false, ""},
        ReplyCase{"string", R"("updateAvailable")", false, false, ""},
        ReplyCase{"emptyBody", "", false, false, ""},
        ReplyCase{"truncatedObject", R"({"updateAvailable": true, "latestVersion": "0.2)", false, false, ""},
        ReplyCase{"deeplyNested", R"({"a":)" + std::string(65536, '['), false, false, ""},
        // Numbers the JSON reader would overflow on are refused; ordinary ones and digits in strings pass.
        ReplyCase{"overlongNumber",
                  R"({"updateAvailable": true, "latestVersion": "0.2.0", "n": 1234567890123456789})", false,
                  false, ""},
        ReplyCase{"minusWithoutDigit",
                  R"({"updateAvailable": true, "latestVersion": "0.2.0", "n": -@000000001142357375})", false,
                  false, ""},
        ReplyCase{"longExponent",
                  R"({"updateAvailable": true, "latestVersion": "0.2.0", "n": 2E+3333333333})", false, false,
                  ""},
        ReplyCase{
            "ordinaryNumbers",
            R"({"updateAvailable": true, "latestVersion": "0.2.0", "n": [123456789012345678, 1.5e-300, 2E9, - 7, -8]})",
            true, true, "0.2.0"},
        ReplyCase{"digitsInStrings",
                  R"({"updateAvailable": true, "latestVersion": "1e99999.12345678901234567890"})", true, true,
                  "1e99999.12345678901234567890"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(UpdateReplyText, OnlyWellFormedUtf8WithoutNulCharactersIsText)
{
    // Passes the length along with the pointer, so bytes behind a NUL reach readReplyText too.
    const auto text = [](const std::string& bytes)
    { return UpdateCheck::readReplyText(bytes.data(), bytes.size()); };

    // The bytes c3 a9 are one two-byte UTF-8 character; the case below keeps the lead byte and
    // drops its continuation.
    const auto plain = text("{\"latestVersion\": \"0.2.0 \xc3\xa9\"}");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, juce::String::fromUTF8("{\"latestVersion\": \"0.2.0 \xc3\xa9\"}"));

    EXPECT_FALSE(text("{\"v\": \"\xc3\"}").has_value()); // a truncated sequence
    using namespace std::string_literals;
    // The s suffix builds the string from the literal's full length. Converted from a plain char
    // pointer, it would end at the NUL and the case would test nothing.
    EXPECT_FALSE(text("{\"n\": -\0 1}"s).has_value());                   // a NUL after a minus sign
    EXPECT_FALSE(text("{}\0[1,-\0 99999999999999999999]"s).has_value()); // text behind a NUL
}

TEST(UpdateRequest, AddsTheFourParametersInOrderToEachServerBase)
{
    // Passing true makes JUCE include the query parameters, so comparing the whole string pins
    // their order and escaping as well as the path.
    for (const auto* base : {"https://vazazoru.audio", "https://www.vazazoru.audio", "http://localhost:3000"})
        EXPECT_EQ(UpdateCheck::makeRequestUrl(base).toString(true), juce::String(base) + kExpectedQuery);
}

TEST(UpdateServers, HostsAreNamesWithAnOptionalPort)
{
    // 65535 is the highest port accepted; the list below has 0 and 65536 just outside the range.
    for (const auto* host :
         {"vazazoru.audio", "www.vazazoru.audio", "localhost", "127.0.0.1:3000", "a-b.c:65535"})
        EXPECT_TRUE(UpdateServers::isValidHost(host)) << host;

    // Quotes, backticks, spaces and dollar signs matter because the host becomes part of the
    // download page address, which JUCE on Linux hands to a shell command.
    for (const auto* host :
         {"", ":80", "-a.test", ".a.test", "a.test:", "a.test:0", "a.test:65536", "a.test:8x", "a.test/path",
          "a test", "a.test\"", "$(reboot)", "a.test`id`", "user@a.test", "a.test:80:81"})
        EXPECT_FALSE(UpdateServers::isValidHost(host)) << host;
}

TEST(UpdateServers, ListsKeepValidBaseAddressesInOrder)
{
    const auto servers =
        UpdateServers::parseServerList(" http://127.0.0.1:4000/ , ftp://a.test, https://a.test/api/v2, "
                                       "file:///etc, http://a b, https://b.test,,"
                                       " http://c.test/x?y=1, HTTP://d.test");

    EXPECT_EQ(servers.joinIntoString("|"),
              "http://127.0.0.1:4000|https://a.test/api/v2|https://b.test|HTTP://d.test");
}

TEST(UpdateServers, DefaultsAreTheVendorSiteWithAndWithoutWwwThenTheDevelopmentServer)
{
    juce::StringArray expected{"https://shop.test", "https://www.shop.test"};

    // The development server is a build setting, so the expected list follows the same macro and
    // the test holds for builds with and without it.
    if (ZORO_UPDATE_ASK_DEV_SERVER)
        expected.add("http://" ZORO_UPDATE_DEV_HOST ":3000");

    EXPECT_EQ(UpdateServers::makeDefaultServers("shop.test"), expected);
}

TEST(UpdateServers, EnvironmentOverridesTheBuildDefaults)
{
    // Clears both variables first, so that settings in the shell that runs the tests cannot change
    // the defaults compared here.
    const ScopedEnvironmentVariable noVendor(UpdateServers::kVendorHostVariable, std::nullopt);
    const ScopedEnvironmentVariable noServers(UpdateServers::kServerListVariable, std::nullopt);
    EXPECT_EQ(UpdateServers::getVendorHost(), ZORO_VENDOR_HOST);
    EXPECT_EQ(UpdateServers::getUpdateServers(), UpdateServers::makeDefaultServers(ZORO_VENDOR_HOST));

    {
        const ScopedEnvironmentVariable vendor(UpdateServers::kVendorHostVariable, "staging.test:8443");
        EXPECT_EQ(UpdateServers::getVendorHost(), "staging.test:8443");
        // Index 1 is the www form of the vendor host; the port stays attached to it.
        EXPECT_EQ(UpdateServers::getUpdateServers()[1], "https://www.staging.test:8443");
        EXPECT_EQ(getDownloadPageUrl().toString(false), "https://staging.test:8443/downloads/zororeva-vevu");

        // The vendor variable is still set at this point, which shows that an explicit server list
        // takes precedence over the servers derived from the vendor host.
        const ScopedEnvironmentVariable servers(UpdateServers::kServerListVariable,
                                                "http://127.0.0.1:9,https://b.test");
        EXPECT_EQ(UpdateServers::getUpdateServers(),
                  juce::StringArray({"http://127.0.0.1:9", "https://b.test"}));
    }

    {
        const ScopedEnvironmentVariable emptyList(UpdateServers::kServerListVariable, "");
        EXPECT_TRUE(UpdateServers::getUpdateServers().isEmpty());
    }

    // The value breaks the host rules, so both the host and the download page fall back to the
    // build's default instead of using part of it.
    const ScopedEnvironmentVariable badVendor(UpdateServers::kVendorHostVariable,
                                              "x.test\"; touch /tmp/owned; \"");
    EXPECT_EQ(UpdateServers::getVendorHost(), ZORO_VENDOR_HOST);
    EXPECT_EQ(getDownloadPageUrl().toString(false), "https://" ZORO_VENDOR_HOST "/downloads/zororeva-vevu");
}
} // namespace
