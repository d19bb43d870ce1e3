#!/bin/bash
# Runs as root inside the clean root that holds the installed packages; prints one CHECK line per
# check and exits non-zero at the first failure.   Usage: check-installed.sh MULTIARCH
set -eu
multiarch=$1

ok() { echo "CHECK ok: $*"; }
# What this script starts goes with it when a check fails: a process left in the root would keep
# the root's mounts busy. Only while it still runs: an ended one's number may be another's.
. /runningjob.sh
running=""
trap 'for p in $running; do runningJob $p && kill -KILL $p; done' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

entry=$(getent group plxcard) || fail "no group plxcard"
gid=$(echo "$entry" | cut -d: -f3)
[ "$gid" -lt 1000 ] || fail "plxcard has gid $gid, not a system group"
ok "group plxcard exists, system gid $gid"

for file in /usr/bin/tarnwell /usr/bin/tarnwell-sim \
    /usr/lib/$multiarch/tarnwell/libvorda.so /usr/lib/$multiarch/tarnwell-sim/libvorda.so \
    /usr/libexec/tarnwell/tarnwell-broker /lib/systemd/system/tarnwell-broker.socket \
    /lib/systemd/system/tarnwell-broker.service /usr/share/applications/tarnwell.desktop \
    /usr/share/icons/hicolor/scalable/apps/tarnwell.svg \
    /usr/share/man/man1/tarnwell.1.gz /usr/share/man/man1/tarnwell-sim.1.gz \
    /usr/bin/tarnwellctl /usr/share/man/man1/tarnwellctl.1.gz \
    /usr/share/bash-completion/completions/tarnwellctl \
    /usr/share/doc/tarnwell/copyright /usr/share/doc/tarnwell-sim/copyright; do
    [ -f "$file" ] || fail "$file missing"
done
ls /usr/share/metainfo/*.metainfo.xml >/dev/null || fail "no metainfo in /usr/share/metainfo"
ok "files where Debian puts them"
! ls /usr/lib/udev/rules.d/*tarnwell* /etc/udev/rules.d/*tarnwell* 2>/dev/null ||
    fail "a udev rule of tarnwell is installed"
ok "no udev rule: the package gives no file to anyone"
# Configuring again finds the group there and says how to join it.
/var/lib/dpkg/info/tarnwell.postinst configure >/tmp/postinst.txt 2>&1 || fail "postinst configure failed again"
sed 's/^/POSTINST /' /tmp/postinst.txt
grep -q 'sudo adduser YOUR-LOGIN plxcard' /tmp/postinst.txt || fail "postinst does not say how to join the group"
ok "postinst runs again over an existing group and says how to join it"

zcat /usr/share/man/man1/tarnwell.1.gz | grep -q '^\.TH "tarnwell" "1"' || fail "tarnwell.1.gz is no manual page"
ok "manual page tarnwell(1) compressed"

# The command on the installed simulated library: one JSON line per card.
listed=$(env -i PATH=/usr/bin:/bin LD_LIBRARY_PATH=/usr/lib/$multiarch/tarnwell-sim \
    tarnwellctl --json list 2>/dev/null) || fail "installed tarnwellctl list failed"
[ "$(echo "$listed" | grep -c '"method":"simulated"')" = 2 ] ||
    fail "installed tarnwellctl listed no two simulated cards: $listed"
ok "installed tarnwellctl lists the two simulated cards"

# An ordinary user, not in the group: the simulated cards need no access rights.
adduser --quiet --disabled-password --comment '' tester 2>/dev/null ||
    adduser --quiet --disabled-password --gecos '' tester

# The installed broker, started by hand as on a system without systemd, answers a member and
# refuses the same user outside the group.
/usr/libexec/tarnwell/tarnwell-broker 2>/tmp/broker.txt &
broker=$!
running=$broker
tries=0
until [ -S /run/tarnwell-broker.socket ]; do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || fail "the installed broker does not listen: $(cat /tmp/broker.txt)"
    sleep 0.1
done
asTester() { setpriv --reuid=tester --regid=tester --init-groups "$@"; }
if asTester /usr/libexec/tarnwell/tarnwell-broker --sessions >/tmp/sessions.txt 2>&1; then
    fail "the broker showed its sessions to a user outside plxcard"
fi
grep -q 'members of the group plxcard, and uid [0-9]* (tester) was not one' /tmp/sessions.txt ||
    fail "the broker's refusal does not say why: $(cat /tmp/sessions.txt)"
adduser --quiet tester plxcard
asTester /usr/libexec/tarnwell/tarnwell-broker --sessions >/tmp/sessions.txt 2>&1 ||
    fail "the broker refused a member: $(cat /tmp/sessions.txt)"
[ ! -s /tmp/sessions.txt ] || fail "the broker lists sessions where none is: $(cat /tmp/sessions.txt)"
runningJob $broker || fail "the broker ended before it was sent SIGTERM"
kill -TERM $broker
wait $broker || fail "the broker did not end with status 0 on SIGTERM"
running=""
[ ! -e /run/tarnwell-broker.socket ] || fail "the broker left its socket behind"
deluser --quiet tester plxcard
ok "the installed broker refuses a user outside plxcard, saying why, answers a member, and ends on SIGTERM"
trace=/tmp/tarnwell-trace.txt
setpriv --reuid=tester --regid=tester --init-groups \
    env -i PATH=/usr/bin:/bin HOME=/home/tester QT_QPA_PLATFORM=offscreen \
    VORDA_SIM_TRACE=$trace tarnwell-sim >/tmp/tarnwell-out.txt 2>&1 &
pid=$!
running=$pid
# Two simulated cards: counted, both opened, then the window stays up until it is closed.
tries=0
until [ "$(grep -c '^PLX9052_Open 4277 36944 [01] 0 -> 1 ' $trace 2>/dev/null)" = 2 ]; do
    runningJob $pid || {
        sed 's/^/OUT /' /tmp/tarnwell-out.txt
        fail "tarnwell-sim ended before opening both cards"
    }
    tries=$((tries + 1))
    [ $tries -lt 300 ] || {
        sed 's/^/OUT /' /tmp/tarnwell-out.txt
        fail "tarnwell-sim opened no two cards in 30 s"
    }
    sleep 0.1
done
sleep 2
runningJob $pid || {
    sed 's/^/OUT /' /tmp/tarnwell-out.txt
    fail "tarnwell-sim did not stay up after opening the cards"
}
# SIGTERM closes the window as the user would, which gives both cards back.
kill -TERM $pid
tries=0
while runningJob $pid && [ $tries -lt 100 ]; do
    tries=$((tries + 1))
    sleep 0.1
done
status=0
if runningJob $pid; then
    kill -KILL $pid
    status=killed
fi
wait $pid 2>/dev/null || [ $status = killed ] || status=$?
running=""
sed 's/^/TRACE /' $trace
sed 's/^/OUT /' /tmp/tarnwell-out.txt
[ $status = 0 ] || fail "tarnwell-sim did not end with status 0 on SIGTERM within 10 s (status $status)"
grep -q '^PLX9052_CountCards 4277 36944 -> 2$' $trace || fail "the trace shows no count of two cards"
for handle in $(sed -n 's/^PLX9052_Open .* -> 1 handle \(-*[0-9]*\)$/\1/p' $trace); do
    grep -qx "PLX9052_Close $handle" $trace || fail "the trace shows no close of handle $handle"
done
ok "installed tarnwell-sim (offscreen, uid tester) counted and opened two cards, stayed up 2 s, and on SIGTERM closed both and ended with 0"

# Then on a real X server: the window itself shows, named Tarnwell, and a picture of the screen
# goes to the log. The X tools come after the check above, which proved the packages' Depends.
apt-get install -y -q --no-install-recommends xvfb xdotool x11-apps x11-utils \
    >/tmp/x-install.txt 2>&1 ||
    fail "xvfb, xdotool, x11-apps and x11-utils do not install: $(tail -n 3 /tmp/x-install.txt)"
# -displayfd: the first free display, which the server writes when it listens.
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>/tmp/display 2>/tmp/xvfb.txt &
xvfb=$!
running=$xvfb
tries=0
until [ -s /tmp/display ]; do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || fail "Xvfb did not start: $(tail -n 3 /tmp/xvfb.txt)"
    sleep 0.1
done
display=:$(cat /tmp/display)
# No icon theme in reach: the window's icon can only be the pictures the package installed, read
# from where the program looks for them.
setpriv --reuid=tester --regid=tester --init-groups \
    env -i PATH=/usr/bin:/bin HOME=/home/tester DISPLAY=$display XDG_DATA_DIRS=/nonexistent \
    tarnwell-sim >/tmp/tarnwell-x.txt 2>&1 &
pid=$!
running="$xvfb $pid"
tries=0
until window=$(DISPLAY=$display xdotool search --onlyvisible --name '^Tarnwell$' 2>/dev/null); do
    runningJob $pid || {
        sed 's/^/OUT /' /tmp/tarnwell-x.txt
        fail "tarnwell-sim ended on X before its window showed"
    }
    tries=$((tries + 1))
    [ $tries -lt 300 ] || fail "no window named Tarnwell shown on X in 30 s"
    sleep 0.1
done
sleep 1
geometry=$(DISPLAY=$display xdotool getwindowgeometry $window | sed -n 's/^ *Geometry: //p')
installed=$(ls /usr/share/icons/hicolor/*/apps/tarnwell.png | sed -n 's|.*/\([0-9]*\)x\1/apps/.*|\1|p' |
    sort -n | tr '\n' ' ')
shown=$(DISPLAY=$display xprop -id $window _NET_WM_ICON | sed -n 's/.*Icon (\([0-9]*\) x \1):.*/\1/p' |
    sort -n | tr '\n' ' ')
[ -n "$installed" ] && [ "$shown" = "$installed" ] ||
    fail "the window's icon has the sizes '$shown', the installed pictures '$installed'"
DISPLAY=$display xwd -root -silent -out /tmp/screen.xwd || fail "xwd could not take the screen"
runningJob $pid || fail "tarnwell-sim on X ended before it was sent SIGTERM"
kill -TERM $pid
wait $pid || fail "tarnwell-sim on X did not end with status 0 on SIGTERM (status $?)"
running=$xvfb
runningJob $xvfb && kill $xvfb
wait $xvfb 2>/dev/null || true
running=""
ok "installed tarnwell-sim on X ($display) showed its window Tarnwell, $geometry, its icon the installed pictures (${shown% }), and ended with 0 on SIGTERM"

apt-get purge -y -q tarnwell-sim tarnwell >/dev/null
[ ! -e /usr/bin/tarnwell ] || fail "/usr/bin/tarnwell left after purge"
getent group plxcard >/dev/null || fail "the purge removed the group plxcard"
ok "purge removes the files and leaves the group"
