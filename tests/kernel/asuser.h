// Runs a piece of the test in a child process under another user, so that the kernel applies
// that user's file permissions and capabilities to what the card library does there.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct UserRun
{
    bool exited = false; // false when the child could not be started or was killed
    int exitCode = -1;
    std::string stderrText; // what the child wrote on stderr, without the last newline
};

// Forks; the child drops to the user and groups, runs body and exits with its result.
UserRun runAsUser(uid_t user, gid_t group, const std::vector<gid_t> &extraGroups,
    const std::function<int()> &body);
