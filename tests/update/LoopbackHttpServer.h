#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP server on 127.0.0.1 for the update tests. Every connection gets the same scripted behaviour;
// the server records the request target ("/path?query") of each request and when the client went away.
class LoopbackHttpServer
{
public:
    enum class Behaviour
    {
        reply,       // a complete response with the status and body below
        neverAnswer, // reads the request and then stays silent
        dripHeaders, // sends a status line, then one header byte every 5 ms, forever
        dripBody,    // sends the headers and the body below, then one space every 5 ms, forever
        floodBody    // sends the headers and the body below, then spaces as fast as the client takes them
    };

    struct Script
    {
        Behaviour behaviour = Behaviour::reply;
        int status = 200;
        std::string contentType = "application/json";
        std::string body;
    };

    explicit LoopbackHttpServer(Script scriptToServe);
    ~LoopbackHttpServer();

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string getBaseAddress() const;

    std::vector<std::string> getRequestTargets() const;

    // Waits until at least `count` requests have arrived; false on timeout.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;

    // Waits until a client has closed a connection it opened; false on timeout.
    bool waitForClientToLeave(std::chrono::milliseconds timeout) const;

    // A port on 127.0.0.1 that nothing listens on: connections to it are refused.
    static int findRefusingPort();

private:
    void acceptConnections();
    void serve(int connection);
    bool readRequestHead(int connection, std::string& head);
    bool sendAll(int connection, const std::string& data);
    void waitWhileOpen(int connection);
    void noteClientLeft();

    const Script script;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::string> targets;
    bool clientLeft = false;

    std::vector<std::thread> connectionThreads; // touched by the accepting thread only, joined after it
    std::thread acceptThread;
};
