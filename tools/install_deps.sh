#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the launcher's build, run or tests
# need and this machine lacks. Usage: tools/install_deps.sh run|test
set -euo pipefail
manifest=$(dirname "$0")/../third_party/parts.txt
# field FIELD KIND: that field of every part of that kind in third_party/parts.txt
field() { grep -v '^#' "$manifest" | awk -F'|' -v f="$1" -v k="$2" '$3 == k { print $f }' | tr ' ' '\n'; }
mapfile -t decoders < <(field 4 static)

want=(cmake g++ make pkg-config python3 dpkg-dev
      # SDL's build (its source comes with apt-get source, see below): the
      # window systems' headers; their libraries are opened at run time.
      libx11-dev libxext-dev libxcursor-dev libxi-dev libxfixes-dev libxrandr-dev libxrender-dev
      libxss-dev libwayland-dev libwayland-bin libxkbcommon-dev libdecor-0-dev libegl-dev libgl-dev
      libgles-dev
      # The picture decoders, linked in from Debian's static libraries.
      "${decoders[@]}"
      # lld lays out the Linux program in the order its start runs it.
      lld
      xvfb xdotool x11-utils imagemagick libatk1.0-dev libatk-bridge2.0-dev libatk1.0-0 libatk-bridge2.0-0)
if [ "${1:-test}" = test ]; then
  # The system's SDL2 and SDL2_image: the benchmark's baseline program, and
  # the libraries the end-to-end tests hide from the launcher.
  want+=(libsdl2-dev libsdl2-image-dev libsdl2-2.0-0 libsdl2-image-2.0-0 util-linux)
  want+=(libgtest-dev libgmock-dev mingw-w64 wine wine32:i386 xorriso hyperfine clang
         libclang-rt-14-dev llvm locales tzdata time python3 x11-xserver-utils openbox dbus-x11 weston
         python3-pyatspi at-spi2-core dbus-daemon dbus-bin xfwm4)
  # tools/start_order/make_start_order.sh profiles a start with callgrind.
  want+=(valgrind)
  # The screen reader end to end: Orca, its speech, and a small GTK window to compare with.
  want+=(orca speech-dispatcher-espeak-ng python3-gi gir1.2-gtk-3.0)
  # The Linux program for 64-bit ARM: Debian's cross compiler, qemu-user to
  # run it, the arm64 C library and the X11 client libraries its window loads
  # at run time; the arm64 headers and pkg-config files of what it is
  # compiled against (multiarch, read through aarch64-linux-gnu-pkg-config):
  # SDL's window systems' headers and the decoders' static libraries. The
  # system's arm64 SDL2 and SDL2_image are what its end-to-end test hides.
  want+=(g++-aarch64-linux-gnu qemu-user pkgconf:arm64 libc6:arm64 libx11-6:arm64 libxext6:arm64 libxcursor1:arm64
         libxi6:arm64 libxrandr2:arm64 libxfixes3:arm64 libxss1:arm64 libxkbcommon0:arm64
         libglib2.0-dev:arm64 libatk1.0-dev:arm64 libatk-bridge2.0-dev:arm64 libdbus-1-dev:arm64
         libx11-dev:arm64 libxext-dev:arm64 libxcursor-dev:arm64 libxi-dev:arm64 libxfixes-dev:arm64
         libxrandr-dev:arm64 libxrender-dev:arm64 libxss-dev:arm64 libwayland-dev:arm64
         libxkbcommon-dev:arm64 libdecor-0-dev:arm64 libegl-dev:arm64 libgl-dev:arm64 libgles-dev:arm64
         "${decoders[@]/%/:arm64}"
         libsdl2-dev:arm64 libsdl2-2.0-0:arm64 libsdl2-image-2.0-0:arm64)
  # The medium's licences folder is made from these packages' copyright files
  # (the first one the manifest names for each part).
  for kind in static runtime; do
    while read -r packages; do want+=("${packages%% *}"); done < <(grep -v '^#' "$manifest" | awk -F'|' -v k="$kind" '$3 == k { print $10 }')
  done
  want+=(file)  # the e2e tests tell the machine of each program by its header
  want+=(clang-format-14)  # the C++ layout (.clang-format), CTest format
  # Debian roots for the tests that start from nothing or run the program on
  # other Debian releases.
  want+=(mmdebstrap)
  # The medium's signing, checksum and bill-of-materials tests; npm fetches
  # the CycloneDX schemas (some systems' nodejs already carries npm).
  want+=(osslsigncode openssl openssh-client python3-jsonschema)
  command -v npm >/dev/null || want+=(npm)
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
for arch in i386 arm64; do
  if printf '%s\n' "${missing[@]}" | grep -q ":$arch\$" &&
     ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    dpkg --add-architecture "$arch"
  fi
done
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=900 update -qq
apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}" >/dev/null
