# shellcheck shell=bash
# The apt sources of the package tests' clean roots: this machine's Debian release from its own
# archive (the release, its updates and its security updates, main) and nothing else of this
# machine's sources, so that another suite set up here (a backports suite, another release) never
# reaches a root. DEBIAN_MIRROR and DEBIAN_SECURITY_MIRROR name other mirrors of that archive, as
# for CI's clean root. Sets suite, the release's code name, and archive, the sources as mmdebstrap
# takes them. Sourced by the package tests, which define fail.
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[[ -n $suite ]] || fail "no VERSION_CODENAME in /etc/os-release"
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
archive=("deb $mirror $suite main" "deb $mirror $suite-updates main"
    "deb $security $suite-security main")

# archiveAlone FILE: the apt sources a root holds, all of them in FILE, are the archive's lines
# and no other (comments and blank lines aside).
archiveAlone() {
    local given
    given=$(grep -Ev '^[[:space:]]*(#|$)' "$1" || true)
    [[ $given == "$(printf '%s\n' "${archive[@]}")" ]] && return 0
    echo "the root's apt sources are not this release's archive alone:"
    sed 's/^/  /' "$1"
    return 1
}
