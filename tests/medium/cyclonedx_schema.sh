#!/usr/bin/env bash
# Puts the CycloneDX JSON schemas in FOLDER (once): those that the npm package
# @cyclonedx/cyclonedx-library ships in res/schema/ (Apache-2.0), fetched with
# npm at a pinned version and checked against the package's pinned SHA-512.
# Usage: cyclonedx_schema.sh FOLDER
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 FOLDER" >&2; exit 2; }
readonly package=@cyclonedx/cyclonedx-library version=10.3.0
readonly integrity=sha512-RIT28sp1U0PCHaaeF3yNRwk6Jig/XJ8UsYAVOMYaHQ+0VVOvsjcp0PTWQFLUqJFF8XMud+Kdq6G+wtDAh+QJFA==
folder=$1
[[ -f $folder/bom-1.5.SNAPSHOT.schema.json ]] && exit 0
command -v npm >/dev/null || { echo "cyclonedx_schema: npm is missing (Debian package npm)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && npm pack --silent "$package@$version" >pack.log 2>&1); then
    echo "cyclonedx_schema: npm could not fetch $package@$version:" >&2
    cat "$work/pack.log" >&2
    exit 1
fi
tarball=$(ls "$work"/*.tgz)
got=sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)
[[ $got == "$integrity" ]] || { echo "cyclonedx_schema: $tarball is not the pinned package ($got)" >&2; exit 1; }
tar -xzf "$tarball" -C "$work" package/res/schema
mkdir -p "$folder"
cp "$work"/package/res/schema/*.schema.json "$folder/"
