// The background check against real HTTP servers on 127.0.0.1, each serving one scripted behaviour.
#include "ScopedEnvironmentVariable.h"
#include "UpdateTestSupport.h"
#include "update/UpdateCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>

using namespace zoro;

namespace
{
using namespace std::chrono_literals;
using namespace UpdateTestSupport;
using Server = LoopbackHttpServer;

// What one check reported: calls should end at exactly 1, and elapsed runs from just before the
// start until the first report was seen.
struct Outcome
{
    int calls = 0;
    UpdateCheckResult result;
    std::chrono::duration<double> elapsed{};
};

// Runs one check over the given servers and waits for its report on the message thread.
Outcome runCheck(const std::vector<std::string>& servers)
{
    juce::StringArray list;

    for (const auto& server : servers)
        list.add(server);

    Outcome outcome;
    const auto start = Clock::now();
    // The job has to be kept in a variable, since destroying it cancels the check. It is declared
    // after outcome and so goes first, which keeps the captured reference valid for as long as a
    // report can arrive.
    const auto job = startUpdateCheck(list,
                                      [&outcome](const UpdateCheckResult& result)
                                      {
                                          // Runs from the message loop pumped below, on this same
                                          // thread, so the counter needs no lock.
                                          ++outcome.calls;
                                          outcome.result = result;
                                      });

    // The 60 s only stop a hung test: if they run out, calls stays 0 and the caller's expectation
    // fails.
    pumpMessagesUntil([&] { return outcome.calls > 0; }, 60s);
    outcome.elapsed = Clock::now() - start;
    pumpMessagesFor(100ms); // a second report would arrive here
    return outcome;
}

TEST(UpdateFetch, AnUpdateIsReportedByTheFirstServerAndNoOtherServerIsAsked)
{
    // The later servers offer a different version, so a result of 0.2.0 can only have come from
    // the first one.
    const Server first(json(kUpdateReply)), second(json(kNoUpdateReply)), third(json(kNoUpdateReply));

    const auto outcome = runCheck({first.getBaseAddress(), second.getBaseAddress(), third.getBaseAddress()});

    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.result.available);
    EXPECT_EQ(outcome.result.version, "0.2.0");
    EXPECT_EQ(first.getRequestTargets(), std::vector<std::string>{kExpectedTarget});
    EXPECT_TRUE(second.getRequestTargets().empty());
    EXPECT_TRUE(third.getRequestTargets().empty());
}

struct FinalReplyCase
{
    const char* name;
    std::string body;
    friend void PrintTo(const FinalReplyCase& testCase, std::ostream* out) { *out << testCase.name; }
};

// Replies that are valid but announce no usable update. The second server does offer one, so
// asking it by mistake would show both in the result and in its list of targets.
class UpdateFetchFinalReplyTest : public ::testing::TestWithParam<FinalReplyCase>
{
};

TEST_P(UpdateFetchFinalReplyTest, AnyJsonObjectEndsTheCheckWithoutAnUpdate)
{
    const Server first(json(GetParam().body)), second(json(kUpdateReply));

    const auto outcome = runCheck({first.getBaseAddress(), second.getBaseAddress()});

    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.result.available);
    EXPECT_EQ(first.getRequestTargets().size(), 1u);
    EXPECT_TRUE(second.getRequestTargets().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, UpdateFetchFinalReplyTest,
    ::testing::Values(FinalReplyCase{"noUpdate", kNoUpdateReply},
                      FinalReplyCase{"versionMissing", R"({"updateAvailable": true})"},
                      FinalReplyCase{"versionEmpty", R"({"updateAvailable": true, "latestVersion": ""})"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(UpdateFetch, AnHtmlPageAfterAnUnreachableServerSendsTheSameRequestToTheNext)
{
    // Two kinds of failure in a row: a refused connection, then a reply that is not a JSON object.
    // Both must lead on to the next server with an unchanged request.
    const Server html({Server::Behaviour::reply, 404, "text/html", "<html><body>Not found</body></html>"});
    const Server last(json(kUpdateReply));

    const auto outcome = runCheck({refusingServer(), html.getBaseAddress(), last.getBaseAddress()});

    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.result.available);
    EXPECT_EQ(html.getRequestTargets(), std::vector<std::string>{kExpectedTarget});
    EXPECT_EQ(last.getRequestTargets(), std::vector<std::string>{kExpectedTarget});
}

TEST(UpdateFetch, WhenNoServerAnswersNoUpdateIsReported)
{
    const Server html({Server::Behaviour::reply, 200, "text/html", "<html></html>"});

    const auto outcome = runCheck({refusingServer(), html.getBaseAddress(), refusingServer()});

    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.result.available);
    EXPECT_TRUE(outcome.result.version.isEmpty());
    // Refused connections and complete replies end at once, so the whole check must finish without
    // using up even one 10 s request deadline.
    EXPECT_LT(outcome.elapsed, 10s);
}

// A server that would hold the client far too long, with the time the whole check may take,
// including the request to the server after it.
struct HostileServerCase
{
    const char* name;
    Server::Behaviour behaviour;
    std::chrono::seconds
        bound; // generous: what must end the request is the 10 s deadline or the 64 KiB limit
    friend void PrintTo(const HostileServerCase& testCase, std::ostream* out) { *out << testCase.name; }
};

class UpdateFetchHostileServerTest : public ::testing::TestWithParam<HostileServerCase>
{
};

// Each hostile server starts its reply with a complete update object, which must not count once the deadline
// or the size limit cuts the reply off.
TEST_P(UpdateFetchHostileServerTest, IsCutOffAndTheNextServerIsAsked)
{
    // In the dripBody and floodBody cases this object is sent first and only spaces follow, so the
    // text received would still parse as an update. Version 6.6.6 in the result would mean that a
    // cut-off reply had been used.
    const Server hostile({GetParam().behaviour, 200, "application/json",
                          R"({"updateAvailable": true, "latestVersion": "6.6.6"})"});
    const Server next(json(kUpdateReply));

    const auto outcome = runCheck({hostile.getBaseAddress(), next.getBaseAddress()});

    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result.version, "0.2.0");
    EXPECT_EQ(next.getRequestTargets().size(), 1u);
    // The server sees the closed connection at its next read or write, so a short wait is enough;
    // it shows that the request was really dropped and not left running.
    EXPECT_TRUE(hostile.waitForClientToLeave(1s));
    EXPECT_LT(outcome.elapsed, GetParam().bound);
}

// The 30 s leave room for the 10 s deadline. The 8 s for hugeBody lie below it, so only the size
// limit can end that request in time: 64 KiB is reached after about four of the server's blocks of
// 16384 bytes.
INSTANTIATE_TEST_SUITE_P(
    Servers, UpdateFetchHostileServerTest,
    ::testing::Values(HostileServerCase{"neverAnswers", Server::Behaviour::neverAnswer, 30s},
                      HostileServerCase{"dripsHeaders", Server::Behaviour::dripHeaders, 30s},
                      HostileServerCase{"dripsBody", Server::Behaviour::dripBody, 30s},
                      HostileServerCase{"hugeBody", Server::Behaviour::floodBody, 8s}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct PendingRequestCase
{
    const char* name;
    Server::Behaviour behaviour;
    friend void PrintTo(const PendingRequestCase& testCase, std::ostream* out) { *out << testCase.name; }
};

class UpdateFetchDestroyedJobTest : public ::testing::TestWithParam<PendingRequestCase>
{
};

// Destroys the job while its request is under way, then checks two things: the server sees the
// connection close, and no report arrives even though the message loop keeps running.
TEST_P(UpdateFetchDestroyedJobTest, CancelsThePendingRequestAndDropsTheResult)
{
    const Server slow({GetParam().behaviour, 200, "application/json", kUpdateReply});
    auto calls = 0;
    auto reportTarget = std::make_unique<UpdateCheckResult>();

    auto job = startUpdateCheck(juce::StringArray(juce::String(slow.getBaseAddress())),
                                [&calls, target = reportTarget.get()](const UpdateCheckResult& result)
                                {
                                    ++calls;
                                    *target =
                                        result; // would touch freed memory if called after the job is gone
                                });

    // Makes sure the request has reached the server; otherwise the job might be destroyed before
    // there was anything to cancel.
    ASSERT_TRUE(slow.waitForRequests(1, 5s));
    // The job goes before the object its callback writes to, the order an owner of both has to
    // keep.
    job.reset();
    reportTarget.reset();

    // Well before curl's own 3 s low-speed limit or the 10 s deadline would close the connection.
    EXPECT_TRUE(slow.waitForClientToLeave(2500ms));
    // A report already queued when the job was destroyed would be delivered here and counted.
    pumpMessagesFor(1500ms);
    EXPECT_EQ(calls, 0);
}

// The first case leaves the client waiting for the end of the headers, the second has it in the
// middle of the body, so cancelling is tried in both phases.
INSTANTIATE_TEST_SUITE_P(Requests, UpdateFetchDestroyedJobTest,
                         ::testing::Values(PendingRequestCase{"connecting", Server::Behaviour::dripHeaders},
                                           PendingRequestCase{"reading", Server::Behaviour::dripBody}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Whether the check's connection was closed while JUCE shut down.
bool shutDownJuceDuringACheck()
{
    const Server slow({Server::Behaviour::dripBody, 200, "application/json", kUpdateReply});
    // A report would abort the process, and the exit code 0 expected by the death test could not
    // be reached. The job itself outlives the JUCE shutdown below and is destroyed on return,
    // before the server.
    const auto job = startUpdateCheck(juce::StringArray(juce::String(slow.getBaseAddress())),
                                      [](const UpdateCheckResult&) { std::abort(); });

    if (!slow.waitForRequests(1, 5s))
        return false;

    juce::shutdownJuce_GUI();
    return slow.waitForClientToLeave(500ms); // rather than at the 10 s request deadline
}

// When JUCE shuts down (the last plug-in instance has gone, before the library is unloaded) a running check
// is cancelled and its worker waited for, and the process then exits cleanly with no JUCE object left behind.
TEST(UpdateFetchDeathTest, ShuttingDownDuringACheckCancelsIt)
{
    // The threadsafe style runs the test binary afresh for the child instead of continuing from a
    // fork. JUCE is shut down only in that child, so the tests after this one still have their
    // message manager.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(shutDownJuceDuringACheck() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(UpdateFetch, TheServerListFromTheEnvironmentIsAskedInOrder)
{
    const Server update(json(kUpdateReply));
    // Set before the check starts, because the call below passes no list. The refusing server
    // comes first, so a request at the second one shows that the list was read and followed past a
    // failure.
    const ScopedEnvironmentVariable servers(UpdateServers::kServerListVariable,
                                            refusingServer() + "," + update.getBaseAddress());

    auto calls = 0;
    UpdateCheckResult reported;
    const auto job = startUpdateCheck(
        [&](const UpdateCheckResult& result)
        {
            ++calls;
            reported = result;
        });

    pumpMessagesUntil([&] { return calls > 0; }, 30s);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(reported.available);
    EXPECT_EQ(update.getRequestTargets(), std::vector<std::string>{kExpectedTarget});
}
} // namespace
