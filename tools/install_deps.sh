#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the launcher's build, run or tests
# need and this machine lacks. Usage: tools/install_deps.sh run|test
set -euo pipefail

want=(cmake g++ make pkg-config libsdl2-dev libsdl2-image-dev libsdl2-2.0-0 libsdl2-image-2.0-0
      xvfb xdotool x11-utils imagemagick libatk1.0-dev libatk-bridge2.0-dev libatk1.0-0 libatk-bridge2.0-0)
if [ "${1:-test}" = test ]; then
  want+=(libgtest-dev libgmock-dev mingw-w64 wine wine32:i386 xorriso hyperfine clang
         libclang-rt-14-dev llvm locales time python3 x11-xserver-utils openbox dbus-x11 weston
         python3-pyatspi at-spi2-core dbus-daemon dbus-bin
         orca speech-dispatcher-espeak-ng python3-gi gir1.2-gtk-3.0)
fi

missing=()
for package in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "run as root (apt-get is needed for: ${missing[*]})" >&2
  exit 1
fi
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
   ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
