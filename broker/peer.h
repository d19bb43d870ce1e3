#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Who is on the other end of a connection, as the kernel recorded it when
// the peer connected (SO_PEERCRED, SO_PEERGROUPS): what the process was
// then, whatever it has become since, so that no later change of its own
// credentials, nor a program it runs, can lend it another's.
struct Peer
{
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups; // the supplementary groups

    // Nothing, with errno telling why, when the kernel cannot say.
    static std::optional<Peer> of(int connection);

    bool isIn(gid_t group) const;
    // "uid 1000 (anna)".
    std::string userText() const;
    // The process's name (its comm) as it is now, or "?" once it has gone.
    std::string command() const;
};
