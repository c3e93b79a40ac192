#!/usr/bin/env bash
# Start to first frame under Wine: launcher.exe against a minimal Win32
# program that decodes the same poster through OLE's picture loader, as the
# launcher does, and shows it in a 740 x 357 client area
# (tests/bench/minimal_win32.cpp), both 32-bit, static, built with the same
# cross compiler.
#
# Usage: wine_first_frame.sh [REPO_ROOT] [BUILD_DIR] [RUNS]
#   BUILD_DIR holds win32/launcher.exe (built with the win32 preset when
#   missing); RUNS per program and mode, default 7.
#
# "First frame": the window is mapped and its picture drawn. A probe on the
# X server (Xvfb, no window manager) starts the program and reads the root
# window's pixel at the client area's point (370, 178) until it shows the
# program's picture there; both programs place their window at the same
# spot. The clock runs from just before the wine process is spawned.
# Two modes:
#   warm: a persistent wineserver with the prefix booted (the program's own
#         start-up: loader, DLLs, decoding, window);
#   cold: the wineserver stopped before each run (what a user's first start
#         pays, most of it Wine's own start).
# The two programs take turns, run by run, so that the load of the machine
# falls on both alike. Prints the median of each and the ratio launcher /
# minimal (goals: warm <= 1.05, cold <= 1.3).
set -euo pipefail

repo=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
build=${2:-$repo/build}
runs=${3:-7}
build=$(cd "$build" && pwd)
exe=$build/win32/launcher.exe
if [[ ! -f $exe ]]; then
    (cd "$repo" && cmake --preset win32 >/dev/null && cmake --build --preset win32 >/dev/null)
fi

work=$(mktemp -d /tmp/wine-first-frame.XXXXXX)
xvfb_pid=
cleanup() {
    WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1 || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb takes a free display itself and names it (-displayfd).
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "wine-first-frame: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
for ((i = 0; i < 100; i++)); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$work/bin"
cp "$exe" "$work/bin/launcher.exe"
# The poster as the program's resource, as it is the launcher's.
printf '1 RCDATA "%s"\n' "$repo/art/form/background.jpg" >"$work/minimal.rc"
i686-w64-mingw32-windres "$work/minimal.rc" -O coff -o "$work/minimal.res"
i686-w64-mingw32-g++-win32 -std=c++20 -O2 -static -static-libgcc -static-libstdc++ -mwindows -s \
    "$repo/tests/bench/minimal_win32.cpp" "$work/minimal.res" -lole32 -loleaut32 -luuid -o "$work/bin/minimal.exe"
wineboot -i >/dev/null 2>&1
wineserver -w

# The poster at the probed point, as the system decodes it: both show it.
poster=$(convert "$repo/art/form/background.jpg" -format \
    '%[fx:round(255*p{370,178}.r)] %[fx:round(255*p{370,178}.g)] %[fx:round(255*p{370,178}.b)]' info:)

cat >"$work/probe.py" <<'EOF'
# probe.py MODE RUNS X Y NAME "R G B" EXE [NAME "R G B" EXE ...]: times each
# program RUNS times, the programs taking turns so that a change in the
# machine's load falls on all of them alike; prints "NAME MS" per run.
import ctypes, signal, subprocess, sys, time

mode, runs, px, py = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
programs = [(sys.argv[i], [int(c) for c in sys.argv[i + 1].split()], sys.argv[i + 2])
            for i in range(5, len(sys.argv), 3)]
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(display)

class XImage(ctypes.Structure):  # the leading fields of Xlib's XImage
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte))]

def pixel():
    image = x11.XGetImage(display, root, px, py, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
    data = XImage.from_address(image).data
    b, g, r = data[0], data[1], data[2]
    x11.XFree(ctypes.cast(data, ctypes.c_void_p))
    x11.XFree(image)
    return r, g, b

def shows(want):
    return all(abs(a - b) <= 24 for a, b in zip(pixel(), want))

def stop_server():
    subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], stderr=subprocess.DEVNULL)

def time_one(want, exe):
    if mode == "cold":
        stop_server()
    while shows(want):
        time.sleep(0.01)
    start = time.perf_counter()
    process = subprocess.Popen(["wine", exe], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not shows(want):
        if time.perf_counter() - start > 30:
            sys.exit("no frame within 30 s: " + exe)
        time.sleep(0.002)
    elapsed = (time.perf_counter() - start) * 1000
    process.send_signal(signal.SIGKILL)
    process.wait()
    while shows(want):
        time.sleep(0.01)
    return elapsed

if mode == "warm":
    subprocess.Popen(["wineserver", "-p"], stderr=subprocess.DEVNULL).wait()
    subprocess.run(["wine", "cmd", "/c", "exit"], stderr=subprocess.DEVNULL)
for name, want, exe in programs:  # warms the file cache; not counted
    time_one(want, exe)
for run in range(runs):
    for name, want, exe in programs:
        print(name, f"{time_one(want, exe):.1f}", flush=True)
stop_server()
EOF

median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
# The client area's point (370, 178): the frame at 193,145 plus Wine's
# border (3) and caption (22) without a window manager.
point_x=$((196 + 370))
point_y=$((167 + 178))

cd "$work/bin"
for mode in warm cold; do
    python3 "$work/probe.py" "$mode" "$runs" "$point_x" "$point_y" \
        minimal "$poster" minimal.exe launcher "$poster" launcher.exe >"$work/$mode"
    for name in minimal launcher; do
        awk -v n="$name" '$1 == n {print $2}' "$work/$mode" >"$work/$name.$mode"
        echo "$mode: $name $(tr '\n' ' ' <"$work/$name.$mode")ms"
    done
    m=$(median <"$work/minimal.$mode")
    l=$(median <"$work/launcher.$mode")
    awk -v m="$m" -v l="$l" -v mode="$mode" -v runs="$runs" \
        'BEGIN {printf "first frame (%s, median of %d): minimal %.1f ms, launcher %.1f ms, ratio %.2fx (goal <= %s)\n", mode, runs, m, l, l / m, mode == "warm" ? "1.05x" : "1.3x"}'
done
