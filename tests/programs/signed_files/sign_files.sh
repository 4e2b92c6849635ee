#!/bin/sh
# Makes a test certificate authority and signers, and signs copies of the payload:
#   good.exe        the publisher, under the test authority
#   foreign.exe     another signer under the same authority, carrying the publisher's certificate as an extra
#   untrusted.exe   the publisher's name, under an authority that nobody trusts
#   altered.exe     good.exe with one byte of its code changed afterwards
#   unsigned.exe    the payload as it was built
# The test installs authority.der as a trusted root of its own prefix.
set -e
payload=$1
out=$2
work=$out/keys
rm -rf "$work"
rm -f "$out"/*.exe
mkdir -p "$work"
cd "$work"

authority() {  # name, subject
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.crt" -days 3650 -subj "$2" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
}
signer() {  # name, subject, authority
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$3.crt" -CAkey "$3.key" -CAcreateserial -out "$1.crt" -days 3650 \
        -extfile "$1.ext" 2>/dev/null
}
sign() {  # signer, authority, output, extra arguments
    cert=$1 ca=$2 target=$3
    shift 3
    cat "$cert.crt" "$ca.crt" >"$cert.chain"
    osslsigncode sign -certs "$cert.chain" -key "$cert.key" -h sha256 "$@" -in "$payload" -out "$target" >/dev/null
}

authority authority "/CN=Varnelo Test Authority"
authority stranger "/CN=Unknown Authority"
signer publisher "/O=Varnelo Testuitgever/CN=Varnelo Testuitgever" authority
signer foreign "/CN=Someone Else" authority
signer impostor "/CN=Varnelo Testuitgever" stranger
openssl x509 -in authority.crt -outform DER -out "$out/authority.der"

sign publisher authority "$out/good.exe"
sign foreign authority "$out/foreign.exe" -ac publisher.crt
sign impostor stranger "$out/untrusted.exe"
cp "$payload" "$out/unsigned.exe"
cp "$out/good.exe" "$out/altered.exe"
# One byte inside the code, which the signature's digest covers.
printf '\377' | dd of="$out/altered.exe" bs=1 seek=1100 conv=notrunc 2>/dev/null

# Zip components: one beside the test programs as if it came with them, one as it should be, with its SHA-256 beside it, and one whose member leads out of its folder.
/usr/bin/python3 - "$out" <<'PYTHON'
import hashlib, sys, zipfile
out = sys.argv[1]
with zipfile.ZipFile(f"{out}/toolkit.zip", "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr("tool.txt", "the tool\n")
    archive.writestr("parts/part.txt", "a part\n")
with zipfile.ZipFile(f"{out}/escape.zip", "w") as archive:
    archive.writestr("inside.txt", "inside\n")
    archive.writestr("../outside.txt", "outside\n")
with zipfile.ZipFile(f"{out}/../testkit.zip", "w") as archive:  # as if it came with the program
    archive.writestr("testkit.txt", "bundled\n")
with open(f"{out}/toolkit.zip", "rb") as archive, open(f"{out}/toolkit.sha256", "w") as digest:
    digest.write(hashlib.sha256(archive.read()).hexdigest())
PYTHON
