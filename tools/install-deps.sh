#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing
# (tools/install-deps.sh [--bench]).
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config libgtest-dev
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libsqlite3-dev libxml2-dev libxml2-utils
  libssl-dev libcurl4-openssl-dev libsnmp-dev snmpd snmp libcups2-dev cups-ipp-utils
  libcairo2-dev libfreetype-dev libfontconfig1-dev fonts-dejavu-core
  gcab libgcab-dev libmspack-dev python3 python3-fonttools emf2svg
  dbus-daemon pngcheck ccache dnsmasq-base
)
# With --bench, also the anchors tools/bench.sh measures against (netpbm's
# pnmtopclxl, Ghostscript); no test needs them.
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(netpbm ghostscript)
fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq </dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
