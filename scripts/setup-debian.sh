#!/usr/bin/env bash
# Installs the Debian packages that the named purposes need, only those
# missing, with sudo when not root.   Usage: setup-debian.sh build|demo|test|bench ...
set -euo pipefail

declare -A packages=(
    [build]="cmake ninja-build g++ qt6-base-dev scdoc pkg-config libfontconfig-dev libcanberra-dev libxcb1-dev fonts-wqy-microhei"
    [demo]="qt6-wayland"
    [bench]="xvfb xauth openbox x11-utils libxcb1-dev"
    [test]="libbenchmark-dev clang libclang-rt-14-dev xvfb xauth openbox xdotool xclip x11-utils
            imagemagick python3 pkg-config qemu-system-x86 linux-image-cloud-amd64 linux-image-amd64 busybox-static cpio
            udev dpkg-dev debhelper lintian mmdebstrap appstream desktop-file-utils
            weston qt6-wayland fonts-dejavu-core fonts-wqy-zenhei fonts-noto-cjk fonts-arphic-uming
            fonts-droid-fallback sound-theme-freedesktop x11-xserver-utils
            dbus at-spi2-core python3-pyatspi bash-completion"
)

wanted=()
for purpose in "$@"; do
    [[ -v packages[$purpose] ]] || { echo "setup-debian.sh: unknown purpose '$purpose'" >&2; exit 2; }
    wanted+=(${packages[$purpose]})
done

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
        || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
