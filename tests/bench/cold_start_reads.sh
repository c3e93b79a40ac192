#!/usr/bin/env bash
# What a cold start reads from the medium: the medium's Linux files on an
# ext4 image (this kernel reads no ISO 9660) behind a loop device whose
# read-ahead is 128 KiB, as for an optical drive; the page cache dropped
# before each start; the device's read requests and sectors
# (/sys/block/loopN/stat) counted before and after:
#   first frame     the program ended after its first frame
#                   (launcher_first_frame, linked as the launcher is), on the
#                   medium at linux/x86_64/launcher, started from the root
#   silenced start  the launcher itself with the don't-show marker present
# Needs root (loop devices, mount, drop_caches) and an X server in DISPLAY
# for the first frame. Without loop devices it says so in one line and ends
# with status 0: a sandbox's limit, not a finding.
#
#   tests/bench/cold_start_reads.sh BUILD_DIR [RUNS]     (RUNS default 3)
#
# Prints per start and run "NAME requests KiB", then one summary line each:
#   cold NAME: R requests, K KiB (median of RUNS; range ...)
set -euo pipefail

build=$(cd "${1:?usage: cold_start_reads.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-3}
launcher=$build/launcher
first_frame=$build/tests/bench/launcher_first_frame
repo=$(cd "$(dirname "$0")/../.." && pwd)

skip() { echo "cold start reads: skipped: $*"; exit 0; }
[ "$(id -u)" -eq 0 ] || skip "needs root for loop devices, mount and drop_caches"
[ -e /dev/loop-control ] || skip "no loop devices in this sandbox (/dev/loop-control missing)"
for tool in losetup mkfs.ext4 blockdev mount umount; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done
grep -qw ext4 /proc/filesystems || skip "this kernel mounts no ext4"
for program in "$launcher" "$first_frame"; do
  [ -x "$program" ] || { echo "not built: $program" >&2; exit 1; }
done

work=$(mktemp -d /tmp/cold-start.XXXXXX)
device=
cleanup() {
  mountpoint -q "$work/mnt" 2>/dev/null && umount "$work/mnt"
  [ -n "$device" ] && losetup -d "$device" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The medium's Linux files: autorun, the program, the pictures read at run
# time. Two copies of the program: the one ended after its first frame and
# the launcher itself for the silenced start.
medium=$work/medium
mkdir -p "$medium/linux/x86_64" "$medium/first_frame/linux/x86_64" "$medium/Lumar"
install -m 755 "$repo/art/medium/autorun" "$medium/autorun"
install -m 755 "$repo/art/medium/autorun" "$medium/first_frame/autorun"
install -m 755 "$launcher" "$medium/linux/x86_64/launcher"
install -m 755 "$first_frame" "$medium/first_frame/linux/x86_64/launcher"
cp "$repo"/art/medium/Lumar/* "$medium/Lumar/"

image=$work/medium.ext4
mkfs.ext4 -q -F -d "$medium" -L MEDIUM "$image" 32M >/dev/null
# Direct I/O to the image, so that the loop device's own reads are what the
# device counts, not pages the image file left in the cache.
device=$(losetup --find --show --read-only --direct-io=on "$image" 2>/dev/null) ||
  device=$(losetup --find --show --read-only "$image" 2>/dev/null) ||
  skip "no free loop device could be set up"
mkdir -p "$work/mnt"
mount -t ext4 -o ro,noload "$device" "$work/mnt" || skip "the loop device's ext4 image could not be mounted"
blockdev --setra 256 "$device"  # 256 sectors of 512 bytes: 128 KiB
stat_file=/sys/block/${device#/dev/}/stat

# A scratch home, temporary and runtime folder; the marker for the silenced start.
mkdir -p "$work/home" "$work/tmp" "$work/run" "$work/silent"
chmod 700 "$work/run"
echo HWG2009 >"$work/silent/HWGVer.ini"

reads() { awk '{print $1, $3}' "$stat_file"; }  # read requests, sectors read

# cold NAME FOLDER TMPDIR: one start from FOLDER's autorun with the cache dropped.
cold() {
  local name=$1 folder=$2 tmp=$3 before after
  sync
  echo 3 >/proc/sys/vm/drop_caches
  before=$(reads)
  (cd "$folder" && env -i PATH=/usr/bin:/bin HOME="$work/home" TMPDIR="$tmp" XDG_RUNTIME_DIR="$work/run" \
    LC_ALL=C ${DISPLAY:+DISPLAY=$DISPLAY} ./autorun >/dev/null 2>"$work/err") || true
  after=$(reads)
  read -r r0 s0 <<<"$before"
  read -r r1 s1 <<<"$after"
  echo "$name $((r1 - r0)) $(((s1 - s0) / 2))"
}

: >"$work/results"
for _ in $(seq "$runs"); do
  if [ -n "${DISPLAY:-}" ]; then
    cold first_frame "$work/mnt/first_frame" "$work/tmp" | tee -a "$work/results"
  fi
  cold silenced "$work/mnt" "$work/silent" | tee -a "$work/results"
  grep -q "not shown: the don't-show marker" "$work/err" ||
    { echo "the silenced start was not silenced:" >&2; cat "$work/err" >&2; exit 1; }
done
program_kib=$(($(stat -c %s "$launcher") / 1024))
median_range() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)], v[1], v[NR]}'; }
for name in first_frame silenced; do
  grep -q "^$name " "$work/results" || continue
  read -r r rmin rmax < <(awk -v n="$name" '$1 == n {print $2}' "$work/results" | median_range)
  read -r k kmin kmax < <(awk -v n="$name" '$1 == n {print $3}' "$work/results" | median_range)
  echo "cold $name: $r requests, $k KiB (median of $runs; requests $rmin..$rmax, KiB $kmin..$kmax;" \
    "the program is $program_kib KiB)"
done
