#!/usr/bin/env bash
# Writes values of every type into a fresh Wine prefix with Wine's own reg.exe,
# then dumps the key twice with the registry value reader: natively, through
# the Linux host over the prefix's system.reg, and as a 32-bit Windows program
# under Wine. The two dumps must be identical.
#
#   wine_prefix_test.sh NATIVE_REG_DUMP [WINE_TEMPLATE]
#
# With WINE_TEMPLATE (the folder tests/e2e/win32/make_wine_template.sh makes,
# a CTest fixture) the prefix is a copy of its freshly booted one, instead of
# booting one here (20 s).
# Needs wine (with wine32), wineboot, wineserver and i686-w64-mingw32-g++-win32.
# KEEP_WORK=1 keeps the prefix and the dumps for a look afterwards.
set -euo pipefail

native_dump=$1
template=${2:-}
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)

for tool in wine wineboot wineserver i686-w64-mingw32-g++-win32; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8
# Known to both sides through the environment; %HWG_NOPE% is known to neither.
export HWG_CROSS=cross-value
cleanup() {
    wineserver -k 2>/dev/null || true
    if [ -n "${KEEP_WORK:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# The Windows build of the dump, compiled while the prefix is made.
i686-w64-mingw32-g++-win32 -std=c++20 -O2 -Wall -Wextra -static -static-libgcc -static-libstdc++ \
    -I"$source_dir" \
    "$source_dir/detection/registry_reader.cpp" \
    "$source_dir/host/win32/win32_system.cpp" \
    "$source_dir/tests/host/registry/reg_dump.cpp" \
    -o "$work/reg_dump.exe" -ladvapi32 -lwinmm &
compiler=$!

if [[ -n $template ]]; then
    cp -a "$template/prefix" "$WINEPREFIX"
else
    wineboot -i >/dev/null 2>&1
fi
wineserver -w
wait "$compiler"

key='Software\Halvex\{5E2A7B31-94C6-4D0F-B8E3-2A61C7D9F054}'
long_name=$(printf 'N%.0s' $(seq 300))
long_text=$(printf 'x%.0s' $(seq 2000))
big_binary=$(printf '0a%.0s' $(seq 5000))
add() { wine reg add "HKLM\\$key" "$@" /f >/dev/null; }

add /v PRODUCTNAME /t REG_SZ /d "Halvex Web Guard"
add /v PRODUCTVERSION /t REG_SZ /d "16.0.0.120"
add /ve /t REG_SZ /d "default text"
add /v Expand /t REG_EXPAND_SZ /d "%HWG_NOPE%\\bin;%HWG_CROSS%"
add /v ReferenceInSz /t REG_SZ /d "<%HWG_CROSS%>"
add /v Binary /t REG_BINARY /d 0aff00
add /v NoData /t REG_BINARY /d ""
add /v BigBinary /t REG_BINARY /d "$big_binary"
add /v Number /t REG_DWORD /d 42
add /v Negative /t REG_DWORD /d 0xffffffff
add /v BigEndian /t REG_DWORD_BIG_ENDIAN /d 42
add /v List /t REG_MULTI_SZ /d 'a\0b'
add /v EmptyList /t REG_MULTI_SZ /d ""
add /v Quad /t REG_QWORD /d 1
add /v Cafe /t REG_SZ /d "Café"
add /v EmptyText /t REG_SZ /d ""
add /v LongText /t REG_SZ /d "$long_text"
add /v "$long_name" /t REG_SZ /d "after the long name"
add /v zzLast /t REG_SZ /d "last"
wine reg add 'HKLM\Software\Orvanta\HWGOEM' /v version /t REG_SZ /d "15.0" /f >/dev/null
wineserver -w   # system.reg is written when the server ends

status=0
for dump_key in "$key" 'SOFTWARE\ORVANTA\hwgoem'; do
    "$native_dump" "$dump_key" >"$work/linux.txt"
    wine "$work/reg_dump.exe" "$dump_key" | tr -d '\r' >"$work/wine.txt"
    wineserver -w
    echo "== $dump_key: $(wc -l <"$work/linux.txt") lines"
    if ! diff -u "$work/wine.txt" "$work/linux.txt"; then
        echo "FAIL: the dump over system.reg differs from the dump under Wine (- wine, + linux)"
        status=1
    fi
done

# Both dumps being equal must not hide both being empty.
"$native_dump" "$key" >"$work/linux.txt"
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
expect() {
    grep -q -- "$1" "$work/linux.txt" || { echo "FAIL: no line with $2"; status=1; }
}
expect "read=1 name=$(hex PRODUCTNAME) type=1 data=$(hex 'Halvex Web Guard')00 text=$(hex 'Halvex Web Guard')$" \
    "the product name"
expect "read=1 name=$(hex Cafe) type=1 data=436166e900 text=436166e9$" "Caf\\xe9 in the ANSI code page"
expect "text=$(hex '%HWG_NOPE%\bin;cross-value')$" "the expanded references"
expect "read=0 name=$(printf '4e%.0s' $(seq 255))00 " "the name too long for the reader"
expect "probe=259" "the end of the key"
exit $status
