#!/usr/bin/env bash
# Makes throwaway signing keys for the tests in FOLDER (nothing here is ever
# used outside a test run):
#   ca.pem, ca.key             a certificate authority
#   other-ca.pem               an unrelated one
#   signer.p12, signer.pass    a code-signing certificate issued by ca.pem,
#                              with its key, in PKCS#12 with that password
#   publisher, publisher.pub   an Ed25519 SSH key, and allowed_signers naming
#   allowed_signers            it "publisher@example.org"
# Usage: make_test_keys.sh FOLDER
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 FOLDER" >&2; exit 2; }
mkdir -p "$1"
cd "$1"
quiet() { "$@" >/dev/null 2>&1 || { echo "make_test_keys: failed: $*" >&2; exit 1; }; }

ca() {  # ca NAME SUBJECT
    quiet openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 -keyout "$1.key" -out "$1.pem" \
        -subj "$2" -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
}
ca ca "/CN=Throwaway Test CA"
ca other-ca "/CN=Unrelated Test CA"
quiet openssl req -newkey rsa:2048 -nodes -sha256 -keyout signer.key -out signer.csr -subj "/CN=Test Publisher"
cat > signer.ext <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning
EXT
quiet openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -sha256 \
    -days 3650 -extfile signer.ext -out signer.pem
head -c 18 /dev/urandom | base64 > signer.pass
quiet openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -name "Test Publisher" \
    -passout file:signer.pass -out signer.p12
rm -f signer.key signer.csr signer.ext
quiet ssh-keygen -q -t ed25519 -N '' -C publisher@example.org -f publisher
printf 'publisher@example.org namespaces="halvex-web-guard-2009-medium" %s\n' "$(cut -d' ' -f1,2 publisher.pub)" > allowed_signers
