#!/usr/bin/env bash
# The fixture build.medium: REPO_ROOT/build/medium and build/medium.iso laid
# out by make_medium.sh as a publisher without keys would, with
# SOURCE_DATE_EPOCH its default (the last commit's time), whatever the
# caller's environment holds. What make_medium.sh says is kept in
# build/medium.log for the tests that check it (medium_checks).
#   make_medium_fixture.sh REPO_ROOT
set -uo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 REPO_ROOT" >&2; exit 2; }
repo=$(cd "$1" && pwd)
unset SOURCE_DATE_EPOCH MEDIUM_SIGN_PKCS12 MEDIUM_SIGN_PASSWORD_FILE MEDIUM_SIGN_SSH_KEY MEDIUM_SIGN_TIMESTAMP_URL
mkdir -p "$repo/build"
bash "$repo/tools/medium/make_medium.sh" "$repo" "$repo/build" 2>&1 | tee "$repo/build/medium.log"
