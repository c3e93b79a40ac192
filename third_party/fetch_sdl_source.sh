#!/usr/bin/env bash
# Fetches SDL's source as Debian ships it (the source package and version
# third_party/parts.txt names) with Debian's own tools, checks it and unpacks
# it with Debian's patches applied.
#
#   third_party/fetch_sdl_source.sh DOWNLOAD_DIR SOURCE_DIR
#
# The files the .dsc names are checked against the manifest's SHA-256 sums
# (the same the .dsc lists); apt-get itself checks the .dsc against the
# archive's signed Sources index. Nothing is fetched when DOWNLOAD_DIR
# already holds files with these sums. Needs a deb-src entry for bookworm
# (tools/install_deps.sh adds one) and dpkg-source (package dpkg-dev).
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 DOWNLOAD_DIR SOURCE_DIR" >&2; exit 2; }
downloads=$1
source_dir=$2
manifest=$(dirname "$0")/parts.txt
row=$(grep -v '^#' "$manifest" | awk -F'|' '$1 == "SDL2" && $3 == "source"')
[ -n "$row" ] || { echo "fetch_sdl_source: $manifest names no SDL2 source" >&2; exit 1; }
IFS='|' read -r _ _ _ debian hashes _ <<<"$row"
package=${debian%%=*}
version=${debian#*=}
declare -A sums=()
IFS=',' read -r -a pairs <<<"$hashes"
for pair in "${pairs[@]}"; do
  sums[${pair%%=*}]=${pair#*=}
done
dsc=${package}_${version#*:}.dsc
checked() {
  local file
  [ -f "$downloads/$dsc" ] || return 1
  for file in "${!sums[@]}"; do
    [ -f "$downloads/$file" ] || return 1
    echo "${sums[$file]}  $downloads/$file" | sha256sum --quiet -c - >/dev/null 2>&1 || return 1
    # The .dsc must list the same sum.
    grep -q "^ ${sums[$file]} [0-9]* $file\$" "$downloads/$dsc" || return 1
  done
}

mkdir -p "$downloads"
if ! checked; then
  command -v apt-get >/dev/null || { echo "fetch_sdl_source: apt-get is missing" >&2; exit 1; }
  (cd "$downloads" && apt-get source --download-only "$package=$version" >/dev/null 2>"$downloads/apt.log") || {
    echo "fetch_sdl_source: apt-get source $package=$version failed (is there a deb-src entry for bookworm?):" >&2
    tail -n 5 "$downloads/apt.log" >&2
    exit 1
  }
  checked || { echo "fetch_sdl_source: the downloaded files do not have the expected SHA-256 sums" >&2; exit 1; }
fi

command -v dpkg-source >/dev/null || { echo "fetch_sdl_source: dpkg-source is missing (dpkg-dev)" >&2; exit 1; }
rm -rf "$source_dir"
mkdir -p "$(dirname "$source_dir")"
# dpkg-source checks every file against the .dsc again and applies the patches.
dpkg-source -x "$downloads/$dsc" "$source_dir" >/dev/null 2>"$downloads/dpkg-source.log" || {
  echo "fetch_sdl_source: dpkg-source could not unpack $dsc:" >&2
  tail -n 5 "$downloads/dpkg-source.log" >&2
  exit 1
}
[ -f "$source_dir/CMakeLists.txt" ] || { echo "fetch_sdl_source: no CMakeLists.txt in $source_dir" >&2; exit 1; }
