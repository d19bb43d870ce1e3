# shellcheck shell=bash
# withoutInheritedFds COMMAND...: runs COMMAND with no descriptor open but 0, 1 and 2.
# mmdebstrap hands apt hooks such as "cat >&11" to dash, which takes no descriptor above 9, and
# takes the lowest free ones for them: descriptors a test runner leaves open push them past 9.
withoutInheritedFds() {
    (
        for fd in /proc/self/fd/*; do
            fd=${fd##*/}
            # The listing's own descriptor is gone by now.
            if ((fd > 2)) && [[ -e /proc/self/fd/$fd ]]; then
                exec {fd}>&-
            fi
        done
        exec "$@"
    )
}
