#!/usr/bin/env bash
# Signs the medium when the publisher's keys are given; nothing is signed
# otherwise. Keys and passwords come from the environment only, are never
# copied and never printed.
#
#   sign.sh programs MEDIUM   Authenticode signature (osslsigncode, SHA-256)
#                             on every Windows program on MEDIUM, with
#       MEDIUM_SIGN_PKCS12         the PKCS#12 file holding the code-signing
#                                  certificate, its chain and its key
#       MEDIUM_SIGN_PASSWORD_FILE  the file holding its password (optional)
#       MEDIUM_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamp server (optional)
#   sign.sh detached FILE...  FILE.sig beside each FILE: an SSH signature
#                             (ssh-keygen -Y sign, namespace below) with
#       MEDIUM_SIGN_SSH_KEY        the private key, or its public key when
#                                  ssh-agent holds the private one
# Without either variable one line says that the medium is unsigned; with
# one of them, one line says what stays unsigned.
# The signing time is SOURCE_DATE_EPOCH (as make_medium.sh sets it), so the
# same build signed with the same key gives the same bytes.
set -euo pipefail

readonly namespace=halvex-web-guard-2009-medium
source "$(dirname "${BASH_SOURCE[0]}")/epoch.sh"
check_epoch sign
epoch=${SOURCE_DATE_EPOCH:-0}

# is_pe FILE: an MZ header pointing at a PE signature.
is_pe() {
    python3 - "$1" <<'PY'
import sys
with open(sys.argv[1], "rb") as f:
    head = f.read(4096)
ok = len(head) >= 64 and head[:2] == b"MZ"
if ok:
    at = int.from_bytes(head[60:64], "little")
    ok = head[at:at + 4] == b"PE\0\0"
sys.exit(0 if ok else 1)
PY
}

sign_programs() {
    local medium=$1 file signed=0
    if [[ -z ${MEDIUM_SIGN_PKCS12:-} ]]; then
        if [[ -z ${MEDIUM_SIGN_SSH_KEY:-} ]]; then
            echo "make_medium: unsigned medium (MEDIUM_SIGN_PKCS12 and MEDIUM_SIGN_SSH_KEY are not set)"
        else
            echo "make_medium: the Windows programs are unsigned (MEDIUM_SIGN_PKCS12 is not set)"
        fi
        return 0
    fi
    [[ -r $MEDIUM_SIGN_PKCS12 ]] || { echo "sign: cannot read MEDIUM_SIGN_PKCS12" >&2; return 1; }
    command -v osslsigncode >/dev/null || { echo "sign: osslsigncode is missing" >&2; return 1; }
    local pass=(-pass '')
    if [[ -n ${MEDIUM_SIGN_PASSWORD_FILE:-} ]]; then
        [[ -r $MEDIUM_SIGN_PASSWORD_FILE ]] ||
            { echo "sign: cannot read MEDIUM_SIGN_PASSWORD_FILE" >&2; return 1; }
        pass=(-readpass "$MEDIUM_SIGN_PASSWORD_FILE")
    fi
    local stamp=()
    [[ -z ${MEDIUM_SIGN_TIMESTAMP_URL:-} ]] || stamp=(-ts "$MEDIUM_SIGN_TIMESTAMP_URL")
    while IFS= read -r -d '' file; do
        is_pe "$file" || continue
        # Signed into a new file, then moved over: an interrupted run leaves
        # the unsigned program, never half a signature.
        if ! out=$(osslsigncode sign -pkcs12 "$MEDIUM_SIGN_PKCS12" "${pass[@]}" -h sha256 \
                   -n "Halvex Web Guard 2009" -i "http://www.halvex.com" -time "$epoch" \
                   "${stamp[@]}" -in "$file" -out "$file.signed" 2>&1); then
            rm -f "$file.signed"
            echo "sign: osslsigncode could not sign ${file##*/}:" >&2
            # Its messages name files and errors, never the password.
            echo "$out" | grep -v -i pass >&2 || true
            return 1
        fi
        chmod --reference="$file" "$file.signed"
        mv "$file.signed" "$file"
        signed=$((signed + 1))
    done < <(find "$medium" -type f -print0 | LC_ALL=C sort -z)
    echo "make_medium: signed $signed Windows program(s) with Authenticode"
}

sign_detached() {
    local file
    if [[ -z ${MEDIUM_SIGN_SSH_KEY:-} ]]; then
        # An unsigned medium was reported in one line by "programs".
        [[ -z ${MEDIUM_SIGN_PKCS12:-} ]] ||
            echo "make_medium: no detached signatures (MEDIUM_SIGN_SSH_KEY is not set)"
        return 0
    fi
    [[ -r $MEDIUM_SIGN_SSH_KEY ]] || { echo "sign: cannot read MEDIUM_SIGN_SSH_KEY" >&2; return 1; }
    for file in "$@"; do
        rm -f "$file.sig"
        if ! ssh-keygen -q -Y sign -f "$MEDIUM_SIGN_SSH_KEY" -n "$namespace" "$file" </dev/null >/dev/null 2>&1; then
            rm -f "$file.sig"
            echo "sign: ssh-keygen could not sign ${file##*/}" >&2
            return 1
        fi
        echo "make_medium: signed ${file##*/} ($file.sig)"
    done
}

case ${1:-} in
    programs) [[ $# -eq 2 ]] || { echo "usage: $0 programs MEDIUM" >&2; exit 2; }; sign_programs "$2" ;;
    detached) shift; sign_detached "$@" ;;
    *) echo "usage: $0 programs MEDIUM | detached FILE..." >&2; exit 2 ;;
esac
