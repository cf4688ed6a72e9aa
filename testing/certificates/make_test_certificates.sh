#!/usr/bin/env bash
# Makes the test certificates (DER) into the folder given:
#   ca_cn_first.der   issuer of its leaves renders "CN=Root CA, C=CN"
#   ca_c_first.der    renders "C=CN, CN=Root CA"
#   other_ca.der      renders "CN=Other CA"
#   leaf_quorvix.der  leaf_lindara.der  leaf_mixedcase.der  leaf_nokey.der  leaf_other.der
#   and each leaf's DER bytes in base64 as <leaf>.b64
set -euo pipefail
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_ca() {  # name subject
  openssl req -x509 -newkey rsa:1024 -nodes -keyout "$work/$1.key" -subj "$2" -days 3650 \
    -set_serial "$3" -out "$work/$1.pem" 2>/dev/null
  openssl x509 -in "$work/$1.pem" -outform DER -out "$out/$1.der"
}

make_leaf() {  # name subject ca serial
  openssl req -new -newkey rsa:1024 -nodes -keyout "$work/$1.key" -subj "$2" -out "$work/$1.csr" 2>/dev/null
  openssl x509 -req -in "$work/$1.csr" -CA "$work/$3.pem" -CAkey "$work/$3.key" -set_serial "$4" -days 3650 \
    -outform DER -out "$out/$1.der" 2>/dev/null
  # The base64 text of the DER bytes as openssl writes it, on one line.
  openssl base64 -A -in "$out/$1.der" -out "$out/$1.b64"
}

make_ca ca_cn_first "/CN=Root CA/C=CN" 1
make_ca ca_c_first "/C=CN/CN=Root CA" 2
make_ca other_ca "/CN=Other CA" 3
make_leaf leaf_quorvix "/C=CN/O=Example/CN=Token User" ca_cn_first 11
make_leaf leaf_lindara "/C=CN/O=Example/CN=Second Token User" ca_c_first 12
make_leaf leaf_mixedcase "/C=CN/O=Example/CN=Mixed Case User" ca_cn_first 13
make_leaf leaf_nokey "/C=CN/O=Example/CN=Plain User" other_ca 14
make_leaf leaf_other "/C=CN/O=Example/CN=Other User" other_ca 15
