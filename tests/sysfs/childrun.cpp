#include "childrun.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

ChildRun runInChild(const std::function<int()> &body, std::optional<uid_t> user,
    std::chrono::milliseconds limit, const std::vector<gid_t> &groups)
{
    ChildRun run;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return run;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        if (user
            && (setgroups(groups.size(), groups.data()) != 0 || setgid(*user) != 0
                || setuid(*user) != 0))
            _exit(127);
        const int result = body();
        std::fflush(stderr);
        _exit(result);
    }
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        return run;
    }
    // The pipe ends when the child does; past the limit the child is killed.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd end {pipeEnds[0], POLLIN, 0};
    bool killed = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            killed = kill(child, SIGKILL) == 0;
            break;
        }
        const int ready = poll(&end, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[512];
        const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        run.stderrText.append(buffer, count);
    }
    close(pipeEnds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || killed)
        return run;
    run.finished = true;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
