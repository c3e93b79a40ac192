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
#   empty program   floor_baseline (linked as the launcher is, does nothing):
#                   what the medium's file system and the loader read for any
#                   program started the same way, the floor of the two above
# Besides the device's counts, the program file's own pages in the cache
# afterwards (mincore): the KiB read of it, and in how many runs.
# Needs root (loop devices, mount, drop_caches) and an X server in DISPLAY
# for the first frame. Without loop devices it says so in one line and ends
# with status 0: a sandbox's limit, not a finding.
#
#   tests/bench/cold_start_reads.sh BUILD_DIR [RUNS]     (RUNS default 3)
#
# Prints per start and run "NAME requests KiB program-KiB program-runs", then
# one summary line each:
#   cold NAME: R requests, K KiB (median of RUNS; ...; of the program file P KiB in N runs)
set -euo pipefail

build=$(cd "${1:?usage: cold_start_reads.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-3}
launcher=$build/launcher
first_frame=$build/tests/bench/launcher_first_frame
floor=$build/tests/bench/floor_baseline
repo=$(cd "$(dirname "$0")/../.." && pwd)

skip() { echo "cold start reads: skipped: $*"; exit 0; }
[ "$(id -u)" -eq 0 ] || skip "needs root for loop devices, mount and drop_caches"
[ -e /dev/loop-control ] || skip "no loop devices in this sandbox (/dev/loop-control missing)"
for tool in losetup mkfs.ext4 blockdev mount umount; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done
grep -qw ext4 /proc/filesystems || skip "this kernel mounts no ext4"
for program in "$launcher" "$first_frame" "$floor"; do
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
mkdir -p "$medium/linux/x86_64" "$medium/first_frame/linux/x86_64" "$medium/empty/linux/x86_64" "$medium/Lumar"
for folder in "$medium" "$medium/first_frame" "$medium/empty"; do
  install -m 755 "$repo/art/medium/autorun" "$folder/autorun"
done
install -m 755 "$launcher" "$medium/linux/x86_64/launcher"
install -m 755 "$first_frame" "$medium/first_frame/linux/x86_64/launcher"
install -m 755 "$floor" "$medium/empty/linux/x86_64/launcher"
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
# resident FILE: "KiB runs" of FILE's pages in the page cache.
resident() {
  python3 - "$1" <<'PY'
import ctypes, os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
size = os.fstat(fd).st_size
libc = ctypes.CDLL(None, use_errno=True)
libc.mmap.restype = ctypes.c_void_p
libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_long]
address = libc.mmap(None, size, 1, 1, fd, 0)  # PROT_READ, MAP_SHARED
pages = (size + 4095) // 4096
vector = (ctypes.c_ubyte * pages)()
libc.mincore(ctypes.c_void_p(address), ctypes.c_size_t(size), vector)
present = [v & 1 for v in vector]
runs = sum(1 for i, p in enumerate(present) if p and (i == 0 or not present[i - 1]))
print(sum(present) * 4, runs)
PY
}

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
  echo "$name $((r1 - r0)) $(((s1 - s0) / 2)) $(resident "$folder/linux/x86_64/launcher")"
}

: >"$work/results"
for _ in $(seq "$runs"); do
  if [ -n "${DISPLAY:-}" ]; then
    cold first_frame "$work/mnt/first_frame" "$work/tmp" | tee -a "$work/results"
  fi
  cold silenced "$work/mnt" "$work/silent" | tee -a "$work/results"
  grep -q "not shown: the don't-show marker" "$work/err" ||
    { echo "the silenced start was not silenced:" >&2; cat "$work/err" >&2; exit 1; }
  cold empty "$work/mnt/empty" "$work/tmp" | tee -a "$work/results"
done
program_kib=$(($(stat -c %s "$launcher") / 1024))
median_range() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)], v[1], v[NR]}'; }
for name in first_frame silenced empty; do
  grep -q "^$name " "$work/results" || continue
  column() { awk -v n="$name" -v c="$1" '$1 == n {print $c}' "$work/results" | median_range; }
  read -r r rmin rmax < <(column 2)
  read -r k kmin kmax < <(column 3)
  read -r p _ < <(column 4)
  read -r n _ < <(column 5)
  echo "cold $name: $r requests, $k KiB (median of $runs; requests $rmin..$rmax, KiB $kmin..$kmax;" \
    "of the program file $p KiB in $n runs)"
done
echo "cold: the programs are $program_kib KiB (launcher), $(($(stat -c %s "$floor") / 1024)) KiB (empty program)"
