#!/usr/bin/env bash
# Writes MEDIUM/SHA256SUMS: the SHA-256 of every file on the medium (but
# itself and its signature), one "HASH  PATH" line each, paths relative to
# the medium's root in byte order, as `sha256sum -c SHA256SUMS` checks them.
# Usage: checksums.sh MEDIUM
set -euo pipefail
[[ $# -eq 1 && -d $1 ]] || { echo "usage: $0 MEDIUM" >&2; exit 2; }
cd "$1"
rm -f SHA256SUMS SHA256SUMS.sig
sums=$(find . -type f ! -path ./SHA256SUMS ! -path ./SHA256SUMS.sig -printf '%P\0' | LC_ALL=C sort -z |
       xargs -0 -r sha256sum --)
printf '%s\n' "$sums" > SHA256SUMS
echo "make_medium: SHA256SUMS lists $(wc -l < SHA256SUMS) files"
