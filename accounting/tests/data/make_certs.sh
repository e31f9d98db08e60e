#!/bin/sh
# make_certs.sh DIR: the certificates of the accounting tests, made fresh
# with openssl (EC keys, valid for two days):
#   ca.pem           the test authority (the root's trusted roots)
#   good.pem/.key    127.0.0.1 from the test authority
#   wrongname.pem/.key  "elsewhere.test" from the test authority
#   foreign.pem/.key 127.0.0.1 from an authority nobody trusts
#   publisher.pem/.key  the trusted code publisher
#   stranger.pem/.key   a code publisher nobody trusts
set -e
d=$1
mkdir -p "$d"
cd "$d"
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1" 2>/dev/null; }
selfsigned() {  # name subject
  key "$1.key"
  openssl req -x509 -new -key "$1.key" -subj "/CN=$2" -days 2 -out "$1.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,digitalSignature" 2>/dev/null
}
issued() {  # name ca san
  key "$1.key"
  openssl req -new -key "$1.key" -subj "/CN=$1" -out "$1.csr" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$3" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -days 2 -extfile "$1.ext" \
    -out "$1.pem" 2>/dev/null
}
selfsigned ca "Accounting Test Authority"
selfsigned otherca "Unknown Authority"
issued good ca "IP:127.0.0.1"
issued wrongname ca "DNS:elsewhere.test"
issued foreign otherca "IP:127.0.0.1"
selfsigned publisher "Trusted Test Publisher"
selfsigned stranger "Stranger Publisher"
