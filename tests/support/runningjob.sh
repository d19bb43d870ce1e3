# shellcheck shell=bash
# runningJob PID: whether PID is a background job of this shell that bash still knows as running.
# Once a process has ended and bash has reaped it, its number is free for the next process the
# system starts (pid_max is 32768 on many machines, and busy builds wrap it in minutes): a signal
# or a liveness check by that number alone can reach another program.
runningJob() {
    local job
    for job in $(jobs -rp); do
        [[ $job == "$1" ]] && return 0
    done
    return 1
}
