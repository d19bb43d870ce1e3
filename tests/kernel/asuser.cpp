#include "asuser.h"

#include <cstdio>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

UserRun runAsUser(uid_t user, gid_t group, const std::vector<gid_t> &extraGroups,
    const std::function<int()> &body)
{
    UserRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return run;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[1]);
        if (setgroups(extraGroups.size(), extraGroups.data()) != 0 || setgid(group) != 0
            || setuid(user) != 0)
            _exit(127);
        const int result = body();
        std::fflush(stdout);
        _exit(result);
    }
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        return run;
    }
    char buffer[512];
    ssize_t count;
    while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        run.stderrText.append(buffer, static_cast<size_t>(count));
    close(pipeEnds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.exited = true;
        run.exitCode = WEXITSTATUS(status);
    }
    while (!run.stderrText.empty() && run.stderrText.back() == '\n')
        run.stderrText.pop_back();
    return run;
}
