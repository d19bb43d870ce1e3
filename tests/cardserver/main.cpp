// cardserver: one model card served to one QEMU over vfio-user until QEMU goes. See options.h
// for the command line.
#include "channel.h"
#include "chipcard.h"
#include "options.h"
#include "ramfile.h"
#include "session.h"

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    using namespace cardserver;
    try {
        const Options options = parseOptions({argv + 1, argv + argc});
        ChipCard card(options.card);
        Listener listener(options.socket);
        Channel channel(listener.accept());
        Session session(card, options.earlyUnmask);
        while (auto request = channel.receive()) {
            const auto reply = session.handle(*request);
            if (reply && !channel.send(*reply))
                break;
        }
        if (!options.ramFile.empty())
            saveRam(options.ramFile, card.ram());
        return 0;
    } catch (const UsageError &error) {
        std::fprintf(stderr, "cardserver: %s\n", error.what());
        return 2;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "cardserver: %s\n", error.what());
        return 1;
    }
}
