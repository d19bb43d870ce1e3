// The card broker's sessions as a guest program waits on them. The broker ends a session when the
// holder's connection closes, which it hears after the holder has exited; until it has given the
// card back it holds the card (its lock, and its group through VFIO), so a program that opens the
// card next is refused as long: it waits for that first.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

// Waits, 10 s at most, until `tarnwell-broker --sessions` (the broker where the package installs
// it) lists no session of the card at the address; false when one stays.
inline bool untilNoSession(const std::string &address)
{
    for (int tries = 0; tries < 100; ++tries) {
        FILE *list = popen("/usr/libexec/tarnwell/tarnwell-broker --sessions", "r");
        if (!list)
            return false;
        bool held = false;
        char line[512];
        while (std::fgets(line, sizeof line, list))
            held = held
                || (std::strncmp(line, address.c_str(), address.size()) == 0
                    && line[address.size()] == ' ');
        const int status = pclose(list);
        if (status == 0 && !held)
            return true;
        usleep(100 * 1000);
    }
    return false;
}
