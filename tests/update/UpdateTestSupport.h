#pragma once

#include "LoopbackHttpServer.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <string>

// Replies, addresses and the message pump shared by the tests that run checks against loopback servers.
namespace UpdateTestSupport
{
using Clock = std::chrono::steady_clock;

inline const std::string kExpectedTarget =
    "/api/updates/latest?pluginSlug=zororeva-vevu&platform=macos&channel=stable&currentVersion=0.1.0";
inline const std::string kUpdateReply = R"({"updateAvailable": true, "latestVersion": "0.2.0"})";
inline const std::string kNoUpdateReply = R"({"updateAvailable": false, "latestVersion": "0.1.0"})";

inline LoopbackHttpServer::Script json(std::string body)
{
    return {LoopbackHttpServer::Behaviour::reply, 200, "application/json", std::move(body)};
}

inline std::string refusingServer()
{
    return "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::findRefusingPort());
}

// Runs the message loop until `done()` or the time limit; the update check reports through it.
template<typename Condition>
void pumpMessagesUntil(Condition done, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;

    while (!done() && Clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

inline void pumpMessagesFor(std::chrono::milliseconds duration)
{
    pumpMessagesUntil([] { return false; }, duration);
}
} // namespace UpdateTestSupport
