// tarnwell-broker: hands a card to a member of the group plxcard, after
// checking, when it is asked, that the member and the card may; see the
// administrator's guide, "Access to the cards".
#include "broker.h"
#include "brokerpackets.h"
#include "listeningsocket.h"
#include "server.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

void usage()
{
    std::fputs("usage: tarnwell-broker [--socket PATH] [--devices FOLDER] [--vfio FOLDER] "
               "[--group NAME]\n",
        stderr);
}

} // namespace

int main(int argc, char **argv)
{
    BrokerSettings settings;
    std::filesystem::path socket = kBrokerSocket;
    for (int index = 1; index < argc; ++index) {
        const std::string_view option = argv[index];
        if (index + 1 >= argc) {
            usage();
            return 2;
        }
        const char *value = argv[++index];
        if (option == "--socket")
            socket = value;
        else if (option == "--devices")
            settings.devices = value;
        else if (option == "--vfio")
            settings.vfio = value;
        else if (option == "--group")
            settings.group = value;
        else {
            usage();
            return 2;
        }
    }
    std::string error;
    const ListeningSocket listener = ListeningSocket::open(socket, error);
    if (!listener) {
        std::fprintf(stderr, "tarnwell-broker: %s\n", error.c_str());
        return 1;
    }
    Broker broker(std::move(settings));
    return serve(broker, listener.descriptor());
}
