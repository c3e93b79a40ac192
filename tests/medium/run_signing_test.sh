#!/usr/bin/env bash
# Signing the medium with a publisher's keys, with throwaway keys made here:
# a certificate authority and a code-signing certificate (openssl, PKCS#12
# with a password file) and an SSH key. make_medium.sh lays out a signed
# medium from the already built programs, then:
# - osslsigncode accepts launcher.exe's Authenticode signature against the
#   throwaway CA (and not against another CA); a byte changed anywhere after
#   signing makes it refuse;
# - without its signature launcher.exe is the build's bytes, and signing is
#   repeatable (same key, same build: same file);
# - the signed program passes the import check and starts under Wine, drawing
#   the poster pixel for pixel (tests/e2e/win32/wine_lib.sh, in a copy of
#   the template prefix the fixture e2e.wine.prefix makes);
# - SHA256SUMS and the image carry SSH signatures that ssh-keygen accepts for
#   the publisher's key, and refuses for changed bytes or another key.
#
# Usage: run_signing_test.sh REPO_ROOT BUILD_DIR WINE_TEMPLATE_DIR
# Prints one PASS/FAIL line per check and closes with
#   medium-signing: N passed, M failed
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
[[ $# -eq 3 ]] || { echo "usage: $0 REPO_ROOT BUILD_DIR WINE_TEMPLATE_DIR" >&2; exit 2; }
repo=$(cd "$1" && pwd)
real_build=$(cd "$2" && pwd)
# shellcheck source=../e2e/win32/wine_lib.sh
source "$repo/tests/e2e/win32/wine_lib.sh"
WINE_TEMPLATE=$(realpath -m "$3")
# The signed medium is laid out in a build folder of this run's own, whose
# program folders are the real build's.
signed_build=$(mktemp -d "${TMPDIR:-/tmp}/medium-signing.XXXXXX")
work=$(mktemp -d "${TMPDIR:-/tmp}/medium-signing-work.XXXXXX")
medium=$signed_build/medium
passed=0
failed=0
pass() { passed=$((passed + 1)); echo "PASS $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1${2:+: $2}"; }
check() {  # check NAME COMMAND...: passes when the command succeeds
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name" "$*"; fi
}
refuses() { ! "$@"; }  # refuses COMMAND...: the command fails
unset SOURCE_DATE_EPOCH MEDIUM_SIGN_PKCS12 MEDIUM_SIGN_PASSWORD_FILE MEDIUM_SIGN_SSH_KEY MEDIUM_SIGN_TIMESTAMP_URL
summary() { echo "medium-signing: $passed passed, $failed failed"; }
cleanup() {
    [[ -n ${prefix:-} ]] && WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
    [[ -n ${XVFB_PID:-} ]] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work" "$signed_build"
}
trap cleanup EXIT

keys=$work/keys
exe=$real_build/win32/launcher.exe
for tool in osslsigncode openssl ssh-keygen xorriso; do
    command -v "$tool" >/dev/null || { fail "$tool is installed"; summary; exit 1; }
done
[[ -f $exe ]] || { fail "build/win32/launcher.exe is built (win32 preset)"; summary; exit 1; }
for folder in "$real_build"/*/; do
    [[ -f $folder/linked_components.json && $folder != "$real_build/medium/" ]] &&
        ln -s "${folder%/}" "$signed_build/$(basename "$folder")"
done
bash "$here/make_test_keys.sh" "$keys" || { fail "throwaway keys are made"; summary; exit 1; }

# --- The signed medium ------------------------------------------------------------

if ! out=$(env MEDIUM_SIGN_PKCS12="$keys/signer.p12" MEDIUM_SIGN_PASSWORD_FILE="$keys/signer.pass" \
           MEDIUM_SIGN_SSH_KEY="$keys/publisher" \
           bash "$repo/tools/medium/make_medium.sh" "$repo" "$signed_build" 2>&1); then
    fail "make_medium.sh lays out a signed medium" "$out"
    summary
    exit 1
fi
signed=$medium/launcher.exe
check "the password is not in make_medium.sh's output" \
    test "$(grep -cF "$(cat "$keys/signer.pass")" <<<"$out")" = 0
check "make_medium.sh says it signed one Windows program" \
    grep -qx 'make_medium: signed 1 Windows program(s) with Authenticode' <<<"$out"
check "nothing says the medium is unsigned" test "$(grep -ci unsigned <<<"$out")" = 0

verify() {  # verify FILE CA: osslsigncode's verdict
    osslsigncode verify -CAfile "$2" -in "$1" >"$work/verify.log" 2>&1
}
check "osslsigncode verify accepts launcher.exe against the throwaway CA" verify "$signed" "$keys/ca.pem"
check "osslsigncode verify refuses it against another CA" refuses verify "$signed" "$keys/other-ca.pem"
check "osslsigncode verify refuses the unsigned build" refuses verify "$exe" "$keys/ca.pem"

osslsigncode remove-signature -in "$signed" -out "$work/stripped.exe" >/dev/null 2>&1
check "without its signature launcher.exe is the build's launcher.exe, byte for byte" \
    cmp -s "$work/stripped.exe" "$exe"
check "the build's launcher.exe is left unsigned" refuses cmp -s "$signed" "$exe"
mkdir -p "$work/again"
cp "$exe" "$work/again/launcher.exe"
SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct) MEDIUM_SIGN_PKCS12="$keys/signer.p12" \
    MEDIUM_SIGN_PASSWORD_FILE="$keys/signer.pass" bash "$repo/tools/medium/sign.sh" programs "$work/again" >/dev/null
check "signing the same build with the same key again gives the same bytes" \
    cmp -s "$work/again/launcher.exe" "$signed"

# A wrong password: signing fails in a line that does not hold it, and the
# program is left as it was.
mkdir -p "$work/wrong"
cp "$exe" "$work/wrong/launcher.exe"
printf 'not-the-password-%s\n' "$RANDOM" >"$keys/wrong.pass"
wrong_out=$(MEDIUM_SIGN_PKCS12="$keys/signer.p12" MEDIUM_SIGN_PASSWORD_FILE="$keys/wrong.pass" \
            bash "$repo/tools/medium/sign.sh" programs "$work/wrong" 2>&1)
wrong_status=$?
check "a wrong password: signing fails" test "$wrong_status" -ne 0
check "a wrong password: the program is left unsigned and whole" cmp -s "$work/wrong/launcher.exe" "$exe"
check "a wrong password: no half-signed file is left" test ! -e "$work/wrong/launcher.exe.signed"
check "a wrong password: the output does not hold it" \
    test "$(grep -cF "$(cat "$keys/wrong.pass")" <<<"$wrong_out")" = 0

# One byte changed after signing: in the headers, the code, the resources
# near the end of the image, and the signature itself.
size=$(stat -c %s "$signed")
table=$(python3 -c "
import sys; sys.path.insert(0, '$repo/tools/medium'); import bom
data = open('$signed', 'rb').read(); _, security = bom.pe_layout(data)
print(int.from_bytes(data[security:security + 4], 'little'))")
for row in "header:2" "code:4096" "resources:$((table - 100))" "signature:$((table + (size - table) / 2))"; do
    where=${row%%:*} at=${row#*:}
    cp "$signed" "$work/changed.exe"
    python3 - "$work/changed.exe" "$at" <<'PY'
import sys
path, at = sys.argv[1], int(sys.argv[2])
data = bytearray(open(path, "rb").read())
data[at] ^= 0x20
open(path, "wb").write(data)
PY
    check "a byte changed in the $where after signing: osslsigncode verify refuses the file" \
        refuses verify "$work/changed.exe" "$keys/ca.pem"
done

check "the signed launcher.exe passes the import check" \
    python3 "$repo/tests/win32/check_imports.py" "$signed" --exports "$repo/tests/data/windows-exports" \
    --lookups "$repo/host/win32/runtime_functions.cpp" --sources "$repo/host/win32" "$repo/app"

# --- SSH signatures of SHA256SUMS and of the image -----------------------------------

ssh-keygen -q -t ed25519 -N '' -C other@example.org -f "$keys/other" >/dev/null
printf 'publisher@example.org namespaces="halvex-web-guard-2009-medium" %s\n' \
    "$(cut -d' ' -f1,2 "$keys/other.pub")" >"$keys/other_signers"
ssh_verify() {  # ssh_verify FILE SIGNATURE ALLOWED_SIGNERS
    ssh-keygen -Y verify -f "$3" -I publisher@example.org -n halvex-web-guard-2009-medium \
        -s "$2" <"$1" >/dev/null 2>&1
}
check "the medium checks out: SHA256SUMS, its signature, the bills of materials" \
    python3 "$repo/tools/medium/verify_medium.py" "$medium" --allowed-signers "$keys/allowed_signers"
check "SHA256SUMS.sig is refused for another publisher key" \
    refuses ssh_verify "$medium/SHA256SUMS" "$medium/SHA256SUMS.sig" "$keys/other_signers"
check "the image's signature is accepted" \
    ssh_verify "$signed_build/medium.iso" "$signed_build/medium.iso.sig" "$keys/allowed_signers"
cp "$signed_build/medium.iso" "$work/changed.iso"
printf 'X' | dd of="$work/changed.iso" bs=1 seek=40000 conv=notrunc status=none
check "the image with one byte changed is refused" \
    refuses ssh_verify "$work/changed.iso" "$signed_build/medium.iso.sig" "$keys/allowed_signers"
sed '1s/^./0/' "$medium/SHA256SUMS" >"$work/SHA256SUMS"
check "SHA256SUMS with one hash changed is refused" \
    refuses ssh_verify "$work/SHA256SUMS" "$medium/SHA256SUMS.sig" "$keys/allowed_signers"
check "the image's checksum file matches the image" \
    bash -c "cd '$signed_build' && sha256sum --quiet -c medium.iso.sha256"

# --- The signed program under Wine ------------------------------------------------------

WINE_MEDIUM=$medium
CASE_DIR=$work/signed
mkdir -p "$CASE_DIR"
if wine_case 1024x768 en_US.UTF-8; then
    launch
    if wait_window; then
        check "signed launcher.exe under Wine: client area 740x357" test "$WIDTH x $HEIGHT" = "740 x 357"
        move 300 100
        shot "$dir/poster.png" 0 0 740 357
        check "signed launcher.exe under Wine: the poster matches docs/launcher-window-wine.png" \
            same_picture "$dir/poster.png" "$repo/docs/launcher-window-wine.png"
    else
        fail "signed launcher.exe under Wine: the window is shown" "$(tail -n 3 "$dir/out.log")"
    fi
    end_case
else
    fail "signed launcher.exe under Wine: the case is set up" "$WINE_CASE_WHY"
fi

summary
((failed == 0))
