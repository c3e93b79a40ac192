#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the launcher's build, run or tests
# need and this machine lacks. Usage: tools/install_deps.sh run|test
set -euo pipefail

want=(cmake g++ make pkg-config python3 dpkg-dev
      # SDL's build (its source comes with apt-get source, see below): the
      # window systems' headers; their libraries are opened at run time.
      libx11-dev libxext-dev libxcursor-dev libxi-dev libxfixes-dev libxrandr-dev libxrender-dev
      libxss-dev libwayland-dev libwayland-bin libxkbcommon-dev libdecor-0-dev libegl-dev libgl-dev
      libgles-dev
      # The picture decoders, linked in from Debian's static libraries.
      libjpeg62-turbo-dev libpng-dev zlib1g-dev libgif-dev
      xvfb xdotool x11-utils imagemagick libatk1.0-dev libatk-bridge2.0-dev libatk1.0-0 libatk-bridge2.0-0)
if [ "${1:-test}" = test ]; then
  # The system's SDL2 and SDL2_image: the benchmark's baseline program, and
  # the libraries the end-to-end tests hide from the launcher.
  want+=(libsdl2-dev libsdl2-image-dev libsdl2-2.0-0 libsdl2-image-2.0-0 util-linux)
  want+=(libgtest-dev libgmock-dev mingw-w64 wine wine32:i386 xorriso hyperfine clang
         libclang-rt-14-dev llvm locales time python3 x11-xserver-utils openbox dbus-x11 weston
         python3-pyatspi at-spi2-core dbus-daemon dbus-bin)
fi

# SDL's source package is fetched with apt-get source: that needs a deb-src
# entry for bookworm and its index.
sources_entry=/etc/apt/sources.list.d/debian-src.sources
need_update=0
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src ' /etc/apt/sources.list; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "run as root (a deb-src entry is needed to fetch SDL's source)" >&2
    exit 1
  fi
  cat >"$sources_entry" <<'EOS'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOS
  need_update=1
fi
if [ "$need_update" = 1 ]; then
  apt-get -o DPkg::Lock::Timeout=900 update -qq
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
apt-get -o DPkg::Lock::Timeout=900 update -qq
apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}" >/dev/null
