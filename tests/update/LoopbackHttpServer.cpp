/*
 * Runs an HTTP/1.1 server on threads inside the test process, so that a client can be tried
 * against complete, stalled and endless replies. One thread accepts connections and starts a
 * further thread for each, which reads the request head, records its target and then plays out the
 * scripted behaviour. The test's own thread reads targets and clientLeft under the mutex and is
 * woken through the condition variable. The socket loops poll for at most 20 ms at a time, so they
 * notice stopping soon after the destructor sets it.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace
{
constexpr int kPollMs = 20;

sockaddr_in loopbackAddress(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Binding to port 0 lets the kernel pick a free port, so the number has to be read back from the
// socket and turned into host byte order.
int boundPort(int socketHandle)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    getsockname(socketHandle, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Binds a new socket to a free loopback port, or throws.
int bindLoopbackSocket()
{
    const auto handle = socket(AF_INET, SOCK_STREAM, 0);
    auto address = loopbackAddress(0);

    if (handle < 0 || bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        throw std::runtime_error("cannot bind a loopback socket");

    return handle;
}

// The length is passed in, not taken from script.body, because the drip and flood behaviours
// announce far more than that body holds.
std::string responseHead(const LoopbackHttpServer::Script& script, const std::string& contentLength)
{
    return "HTTP/1.1 " + std::to_string(script.status) + " Scripted\r\nContent-Type: " + script.contentType +
           "\r\nContent-Length: " + contentLength + "\r\nConnection: close\r\n\r\n";
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer(Script scriptToServe) : script(std::move(scriptToServe))
{
    listener = bindLoopbackSocket();
    port = boundPort(listener);

    if (listen(listener, 16) != 0)
        throw std::runtime_error("cannot listen on a loopback socket");

    // Started last, because the new thread polls listener straight away.
    acceptThread = std::thread([this] { acceptConnections(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The accepting thread must end first: after that connectionThreads cannot grow while it is
    // walked. The listener is closed only once no thread polls it.
    stopping = true;
    acceptThread.join();

    for (auto& thread : connectionThreads)
        thread.join();

    close(listener);
}

std::string LoopbackHttpServer::getBaseAddress() const
{
    return "http://127.0.0.1:" + std::to_string(port);
}

std::vector<std::string> LoopbackHttpServer::getRequestTargets() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return targets;
}

bool LoopbackHttpServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return targets.size() >= count; });
}

bool LoopbackHttpServer::waitForClientToLeave(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex);
    // clientLeft is never reset, so a departure before this call, on whichever connection,
    // satisfies the wait at once.
    return changed.wait_for(lock, timeout, [&] { return clientLeft; });
}

int LoopbackHttpServer::findRefusingPort()
{
    const auto handle = bindLoopbackSocket();
    const auto refusingPort = boundPort(handle);
    close(handle); // bound but never listening, and now closed: the port refuses connections
    return refusingPort;
}

void LoopbackHttpServer::acceptConnections()
{
    while (!stopping)
    {
        pollfd waiting{listener, POLLIN, 0};

        if (poll(&waiting, 1, kPollMs) <= 0)
            continue;

        const auto connection = accept(listener, nullptr, nullptr);

        if (connection >= 0)
            connectionThreads.emplace_back(
                [this, connection]
                {
                    serve(connection);
                    close(connection);
                });
    }
}

void LoopbackHttpServer::serve(int connection)
{
    std::string head;

    if (!readRequestHead(connection, head))
        return;

    {
        const std::lock_guard<std::mutex> lock(mutex);
        // The target lies between the first two spaces. For "GET /a?b=1 HTTP/1.1" the first space
        // is at 3, so targetStart is 4; the next is at 10, which gives the six characters
        // "/a?b=1".
        const auto targetStart = head.find(' ') + 1;
        targets.push_back(head.substr(targetStart, head.find(' ', targetStart) - targetStart));
        changed.notify_all();
    }

    switch (script.behaviour)
    {
        case Behaviour::reply:
            // Only a failed send notes a departure here; a client that closes after taking the
            // whole reply goes unrecorded.
            sendAll(connection, responseHead(script, std::to_string(script.body.size())) + script.body);
            return;

        case Behaviour::neverAnswer:
            waitWhileOpen(connection);
            return;

        case Behaviour::dripHeaders:
            if (sendAll(connection, "HTTP/1.1 200 OK\r\nX-Padding: "))
                while (!stopping && sendAll(connection, "a"))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return;

        case Behaviour::dripBody:
            // The announced 200000000 bytes keep the client reading, since the body it has
            // received so far is always short of that length.
            if (sendAll(connection, responseHead(script, "200000000") + script.body))
                while (!stopping && sendAll(connection, " "))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return;

        case Behaviour::floodBody:
        {
            const std::string spaces(16384, ' ');

            if (sendAll(connection, responseHead(script, "200000000") + script.body))
                while (!stopping && sendAll(connection, spaces))
                {
                }
            return;
        }
    }
}

bool LoopbackHttpServer::readRequestHead(int connection, std::string& head)
{
    char buffer[1024];

    while (!stopping && head.find("\r\n\r\n") == std::string::npos)
    {
        pollfd waiting{connection, POLLIN, 0};

        if (poll(&waiting, 1, kPollMs) <= 0)
            continue;

        const auto received = recv(connection, buffer, sizeof(buffer), 0);

        if (received <= 0)
            return false;

        head.append(buffer, static_cast<size_t>(received));
    }

    // False during shutdown even if the head is complete, so serve records nothing and sends no
    // reply.
    return !stopping;
}

bool LoopbackHttpServer::sendAll(int connection, const std::string& data)
{
    size_t sent = 0;

    while (sent < data.size() && !stopping)
    {
        pollfd waiting{connection, POLLOUT, 0};

        if (poll(&waiting, 1, kPollMs) <= 0)
            continue;

        // One call may take only part of the data, hence the running offset. Without MSG_NOSIGNAL,
        // writing to a connection the client has closed would raise SIGPIPE, which by default ends
        // the test process.
        const auto result = send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);

        if (result <= 0)
        {
            noteClientLeft();
            return false;
        }

        sent += static_cast<size_t>(result);
    }

    // Also false when stopping cut the loop short, in which case no departure is noted.
    return sent == data.size();
}

void LoopbackHttpServer::waitWhileOpen(int connection)
{
    char buffer[256];

    while (!stopping)
    {
        pollfd waiting{connection, POLLIN, 0};

        if (poll(&waiting, 1, kPollMs) > 0 && recv(connection, buffer, sizeof(buffer), 0) <= 0)
        {
            noteClientLeft();
            return;
        }
    }
}

void LoopbackHttpServer::noteClientLeft()
{
    const std::lock_guard<std::mutex> lock(mutex);
    clientLeft = true;
    changed.notify_all();
}
