#!/usr/bin/env bash
# Lays out the distribution medium and its ISO 9660 image:
#   BUILD/medium/      launcher.exe and autorun.inf for Windows; autorun for
#                      Linux desktops, which starts linux/x86_64/launcher or
#                      linux/aarch64/launcher, the Linux programs, by the
#                      machine; licenses/ with the notices of what the
#                      programs are built from; Lumar/ with the exit tab
#                      pictures at 1x and 2x
#   BUILD/medium.iso   the same folder as a CD image (Joliet + Rock Ridge, which
#                      keeps autorun and the launchers executable)
# Usage: make_medium.sh [REPO_ROOT] [BUILD_DIR]
# REPO_ROOT defaults to this script's repository, BUILD_DIR to REPO_ROOT/build.
# The Windows and Linux programs are built with the win32, linux and
# linux-arm64 presets when missing; without the aarch64 cross compiler the
# medium is made without the aarch64 program, and says so in one line.
# Then, for publishing (docs/publishing.md): the Windows programs
# signed when MEDIUM_SIGN_PKCS12 is set (sign.sh), a CycloneDX bill of
# materials per program in sbom/ (bom.py), SHA256SUMS over every file
# (checksums.sh), SHA256SUMS.sig and BUILD/medium.iso.sig when
# MEDIUM_SIGN_SSH_KEY is set. Every date on the medium and in the image is
# SOURCE_DATE_EPOCH, by default the last commit's time, so the same commit
# gives the same image; a value that is not a whole number of seconds is
# refused in one line before anything is made. The previous run's medium,
# image and signatures are removed first, so a failed run leaves none.
set -euo pipefail

repo=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
build=${2:-$repo/build}
mkdir -p "$build"
build=$(cd "$build" && pwd)
medium=$build/medium
# A run that fails leaves no image, medium or signature of an earlier run
# that would still verify.
rm -rf "$medium" "$build/medium.iso" "$build/medium.iso.sha256" "$build/medium.iso.sig"
source "$repo/tools/medium/epoch.sh"
check_epoch make_medium
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct 2>/dev/null) || SOURCE_DATE_EPOCH=0
fi
export SOURCE_DATE_EPOCH
exe=$build/win32/launcher.exe
program=$build/linux/launcher
arm64_program=$build/linux-arm64/launcher

if [[ ! -f $exe ]]; then
    echo "make_medium: $exe missing, building the win32 preset"
    (cd "$repo" && cmake --preset win32 >/dev/null && cmake --build --preset win32)
fi
if [[ ! -f $program ]]; then
    echo "make_medium: $program missing, building the linux preset"
    (cd "$repo" && cmake --preset linux >/dev/null && cmake --build --preset linux --target launcher)
fi
if [[ ! -f $arm64_program ]] && command -v aarch64-linux-gnu-g++ >/dev/null; then
    echo "make_medium: $arm64_program missing, building the linux-arm64 preset"
    (cd "$repo" && cmake --preset linux-arm64 >/dev/null && cmake --build --preset linux-arm64)
fi

mkdir -p "$medium/Lumar"
cp "$exe" "$medium/launcher.exe"
# Windows reads autorun.inf in either line ending; write CR LF as it expects.
sed 's/\r$//; s/$/\r/' "$repo/art/medium/autorun.inf" > "$medium/autorun.inf"
# One folder per machine, named as uname -m names it; autorun picks one.
install -D -m 755 "$program" "$medium/linux/x86_64/launcher"
if [[ -f $arm64_program ]]; then
    install -D -m 755 "$arm64_program" "$medium/linux/aarch64/launcher"
else
    echo "make_medium: no aarch64 program at $arm64_program (the linux-arm64 preset needs aarch64-linux-gnu-g++): the medium has none"
fi
install -m 755 "$repo/art/medium/autorun" "$medium/autorun"
# SDL's notices come with the third-party prefix the Linux program was built with.
third_party=$(sed -n 's/^THIRD_PARTY_PREFIX:[A-Z]*=//p' "$build/linux/CMakeCache.txt" 2>/dev/null || true)
[[ -n $third_party ]] || { echo "make_medium: no THIRD_PARTY_PREFIX in $build/linux/CMakeCache.txt" >&2; exit 1; }
bash "$repo/tools/medium/licenses.sh" "$medium/licenses" "$third_party"
# The medium's pictures, at 1x and 2x, as art/catalog.txt lists them.
while read -r kind _ one two _; do
    [[ $kind == medium ]] || continue
    for file in "$one" "$two"; do
        [[ $file == - ]] && continue
        install -m 644 "$repo/art/$file" "$medium/${file#medium/}"
    done
done < <(sed 's/#.*//' "$repo/art/catalog.txt")

# --- Publishing: signatures, bills of materials, checksums, fixed dates ---------
bash "$repo/tools/medium/sign.sh" programs "$medium"
python3 "$repo/tools/medium/bom.py" "$medium" "$build"/*/linked_components.json
bash "$repo/tools/medium/checksums.sh" "$medium"
bash "$repo/tools/medium/sign.sh" detached "$medium/SHA256SUMS"
find "$medium" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

if command -v xorriso >/dev/null; then
    mkiso=(xorriso -as mkisofs)
elif command -v genisoimage >/dev/null; then
    mkiso=(genisoimage)
else
    echo "make_medium: installing xorriso"
    apt-get install -y xorriso >/dev/null
    mkiso=(xorriso -as mkisofs)
fi
# -r: Rock Ridge with the files owned by root, readable by all, and the
# executable bit kept where it is set (autorun, the launchers). xorriso writes the
# files in the order of their sorted paths; its volume dates, volume UUID and
# every file's dates are SOURCE_DATE_EPOCH.
fixed=()
if [[ ${mkiso[0]} == xorriso ]]; then
    stamp=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y%m%d%H%M%S00)
    fixed=(--modification-date="$stamp" --set_all_file_dates "$stamp")
else
    echo "make_medium: genisoimage: the image's dates are the build's, not fixed"
fi
if ! out=$("${mkiso[@]}" -quiet -J -r -V HWG2009 "${fixed[@]}" -o "$build/medium.iso" "$medium" 2>&1); then
    echo "$out" >&2
    rm -f "$build/medium.iso"
    exit 1
fi
(cd "$build" && sha256sum medium.iso > medium.iso.sha256)
[[ -z ${MEDIUM_SIGN_SSH_KEY:-} ]] || bash "$repo/tools/medium/sign.sh" detached "$build/medium.iso"

echo "make_medium: $medium and $build/medium.iso"
