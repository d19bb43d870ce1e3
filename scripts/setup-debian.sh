#!/usr/bin/env bash
# Installs the Debian packages that the named purposes need, only those
# missing, with sudo when not root.   Usage: setup-debian.sh build|demo|test|bench ...
# Every name is one that Debian 12 (bookworm) and Debian 13 (trixie) both have;
# libclang-rt-dev, linux-image-cloud-amd64 and linux-image-amd64 follow each
# release's own clang and kernels.
set -euo pipefail

declare -A packages=(
    [build]="cmake ninja-build g++ qt6-base-dev scdoc pkg-config libfontconfig-dev libcanberra-dev libxcb1-dev fonts-wqy-microhei
             librsvg2-bin"
    [demo]="qt6-wayland"
    [bench]="xvfb xauth openbox x11-utils libxcb1-dev libxcb-damage0-dev libqt6svg6"
    [test]="libbenchmark-dev clang libclang-rt-dev xvfb xauth openbox xdotool xclip x11-utils
            imagemagick python3 pkg-config qemu-system-x86 linux-image-cloud-amd64 linux-image-amd64
            busybox-static cpio pciutils udev build-essential dpkg-dev debhelper lintian mmdebstrap piuparts
            appstream desktop-file-utils
            weston qt6-wayland fonts-dejavu-core fonts-wqy-zenhei fonts-noto-cjk fonts-arphic-uming
            fonts-droid-fallback sound-theme-freedesktop x11-xserver-utils
            dbus at-spi2-core python3-pyatspi bash-completion"
)

wanted=()
for purpose in "$@"; do
    [[ -v packages[$purpose] ]] || { echo "setup-debian.sh: unknown purpose '$purpose'" >&2; exit 2; }
    wanted+=(${packages[$purpose]})
done

# Present: unpacked and configured, or only waiting for triggers, which the
# next dpkg run processes anyway.
missing=()
for package in "${wanted[@]}"; do
    case $(dpkg-query -W -f='${db:Status-Want} ${db:Status-Status}' "$package" 2>/dev/null) in
    "install installed" | "install triggers-pending" | "install triggers-awaited" | \
        "hold installed" | "hold triggers-pending" | "hold triggers-awaited") ;;
    *) missing+=("$package") ;;
    esac
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
# Another package manager at work (unattended-upgrades on a fresh desktop,
# an apt in another terminal) holds the dpkg and apt locks. apt-get install
# waits for dpkg's and names the holder while it does; apt-get update does
# not wait for the package lists' lock, so it is tried again here.
lockWait=900
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o "DPkg::Lock::Timeout=$lockWait")
echo "Installing: ${missing[*]}"
echo "(if another package manager is at work, this first waits up to $((lockWait / 60)) minutes for it to finish)"
waited=0
until output=$("${apt[@]}" update 2>&1); do
    holder=$(grep -o 'Could not get lock .*' <<<"$output" | head -n 1)
    if [[ -z $holder ]] || ((waited >= lockWait)); then
        echo "$output" >&2
        exit 1
    fi
    ((waited % 30 == 0)) && echo "Waiting for the package lists: $holder"
    sleep 5
    ((waited += 5))
done
echo "$output"
"${apt[@]}" install -y --no-install-recommends "${missing[@]}"
