#include "brokermain.h"

#include "brokerpackets.h"
#include "listeningsocket.h"
#include "server.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kSessionsLimit = 1 << 20;

int usage()
{
    std::fputs("usage: tarnwell-broker [--socket PATH] [--devices FOLDER] [--vfio FOLDER] "
               "[--group NAME]\n"
               "       tarnwell-broker --sessions [--socket PATH]\n",
        stderr);
    return 2;
}

int printSessions(const std::filesystem::path &socket)
{
    const FileDescriptor connection = connectToBroker(socket);
    if (!connection) {
        std::fprintf(stderr, "tarnwell-broker: cannot reach the broker at %s: %s\n", socket.c_str(),
            std::strerror(errno));
        return 1;
    }
    std::string answer;
    FileDescriptor none;
    int error = sendPacket(connection.get(), "sessions\n");
    if (error == 0)
        error = receivePacket(connection.get(), answer, none, kSessionsLimit);
    if (error != 0) {
        std::fprintf(
            stderr, "tarnwell-broker: no answer from the broker: %s\n", std::strerror(error));
        return 1;
    }
    if (answer.starts_with("sessions\n")) {
        std::fputs(answer.c_str() + 9, stdout);
        return 0;
    }
    std::fprintf(stderr, "tarnwell-broker: %s", answer.c_str());
    return 1;
}

} // namespace

int brokerMain(int argc, char **argv, BrokerSettings settings)
{
    std::filesystem::path socket = kBrokerSocket;
    bool sessions = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view option = argv[index];
        if (option == "--sessions") {
            sessions = true;
            continue;
        }
        if (index + 1 >= argc)
            return usage();
        const char *value = argv[++index];
        if (option == "--socket")
            socket = value;
        else if (option == "--devices")
            settings.devices = value;
        else if (option == "--vfio")
            settings.vfio = value;
        else if (option == "--group")
            settings.group = value;
        else
            return usage();
    }
    if (sessions)
        return printSessions(socket);
    std::string error;
    const ListeningSocket listener = ListeningSocket::open(socket, error);
    if (!listener) {
        std::fprintf(stderr, "tarnwell-broker: %s\n", error.c_str());
        return 1;
    }
    Broker broker(std::move(settings));
    return serve(broker, listener.descriptor());
}
