#pragma once

#include <QByteArray>

#include <chrono>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

struct ChildRun
{
    bool finished = false; // false when it had not ended within the limit and was killed
    int signal = 0; // the signal that ended it, or 0
    int exitCode = -1;
    QByteArray stderrText;
};

// Runs body in a forked child, as user (its own group, and groups beside it)
// when given, with its stderr captured, and exits with body's result. A
// child still running after limit is killed, so that a test of what could
// hang cannot.
ChildRun runInChild(const std::function<int()> &body, std::optional<uid_t> user,
    std::chrono::milliseconds limit, const std::vector<gid_t> &groups = {});
