#include "server.h"

#include "brokerpackets.h"
#include "brokerrequest.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <vector>

namespace {

// Connections waiting for their request or holding a session; past this
// many the listener waits, so that no peer can run the broker out of
// descriptors.
constexpr std::size_t kConnectionLimit = 256;

struct Connection
{
    FileDescriptor socket;
    Peer peer;
    bool holdsSession = false;
};

FileDescriptor stopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&signals, signal);
    if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0)
        return {};
    return FileDescriptor(signalfd(-1, &signals, SFD_CLOEXEC));
}

void accept(const FileDescriptor &listener, std::map<int, Connection> &connections)
{
    FileDescriptor socket(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!socket)
        return;
    std::optional<Peer> peer = Peer::of(socket.get());
    if (!peer) {
        std::fprintf(
            stderr, "tarnwell-broker: cannot tell who connected: %s\n", std::strerror(errno));
        return;
    }
    const int key = socket.get();
    connections.emplace(key, Connection {std::move(socket), std::move(*peer), false});
}

// False when the connection is done with.
bool serveOne(Broker &broker, Connection &connection)
{
    std::string packet;
    FileDescriptor sent;
    // A request's bytes beyond the limit are refused, not cut short.
    const int error = receivePacket(connection.socket.get(), packet, sent, kBrokerRequestLimit);
    if (error == ECONNRESET || (error != 0 && error != EMSGSIZE))
        return false;
    // A session's connection carries nothing more; anything sent is dropped.
    if (connection.holdsSession)
        return true;
    BrokerAnswer answer = error == EMSGSIZE
        ? BrokerAnswer {"refused the request is longer than "
                + std::to_string(kBrokerRequestLimit - 1) + " bytes\n",
            {}, false}
        : broker.answer(connection.socket.get(), connection.peer, packet, std::move(sent));
    const int sendError = sendPacket(
        connection.socket.get(), answer.text, answer.descriptor ? answer.descriptor.get() : -1);
    if (sendError != 0 || !answer.holdsSession)
        return false;
    connection.holdsSession = true;
    return true;
}

} // namespace

int serve(Broker &broker, const FileDescriptor &listener)
{
    const FileDescriptor signals = stopSignals();
    if (!signals) {
        std::fprintf(
            stderr, "tarnwell-broker: cannot wait for signals: %s\n", std::strerror(errno));
        return 1;
    }
    std::map<int, Connection> connections;
    std::vector<pollfd> waits;
    for (;;) {
        waits.clear();
        waits.push_back({signals.get(), POLLIN, 0});
        waits.push_back({listener.get(),
            static_cast<short>(connections.size() < kConnectionLimit ? POLLIN : 0), 0});
        for (const auto &[key, connection] : connections)
            waits.push_back({key, POLLIN, 0});
        if (poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "tarnwell-broker: poll: %s\n", std::strerror(errno));
            break;
        }
        if (waits[0].revents)
            break;
        for (std::size_t index = 2; index < waits.size(); ++index) {
            if (!waits[index].revents)
                continue;
            const auto place = connections.find(waits[index].fd);
            if (!serveOne(broker, place->second)) {
                broker.end(place->first);
                connections.erase(place);
            }
        }
        if (waits[1].revents & POLLIN)
            accept(listener, connections);
    }
    for (const auto &[key, connection] : connections)
        broker.end(key);
    return 0;
}
