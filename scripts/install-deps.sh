#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, benchmark,
# package and run, then the SOAP toolkit of the service-description check from
# the npm registry. Idempotent: packages already present are left alone, and
# the package lists are refreshed at most once per run. apt-get runs as root,
# or through sudo; with neither it stops and says what to run as root.
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libqt6sql6-sqlite libsqlite3-dev libgl-dev
  qt6-httpserver-dev qt6-websockets-dev qt6-pdf-dev qt6-charts-dev
  libquazip1-qt6-dev libzxing-dev
  # The bank directory's streaming XML parser.
  libxml2-dev
  libcrypto++-dev libssl-dev libcurl4-openssl-dev
  fontconfig fonts-dejavu-core fonts-liberation iso-codes tango-icon-theme
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils
  sqlite3 poppler-utils iputils-ping
  # The anchor of the bank directory benchmark: libxml2's own streaming parse.
  libxml2-utils
  libpq-dev postgresql
  clang
  libqt6opengl6-dev
  # The .deb: its Depends are read from the programs (dpkg-shlibdeps, file);
  # `make package-check` installs it into a clean Debian root (debootstrap).
  dpkg-dev file debootstrap
  # The tests' encoder of payment QR codes.
  qrencode
  # The size rule of .ci/layers reads the sources with a small Python script.
  python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node and npm for the SOAP toolkit: Debian's, unless the commands are there
# already (from any source).
if ! command -v node > /dev/null || ! command -v npm > /dev/null; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo > /dev/null; then
      echo "install-deps: ${missing[*]} must be installed and this needs root, but there is no sudo here," \
           "so run as root \`apt-get install -y --no-install-recommends ${missing[*]}\` and then repeat the command." >&2
      exit 1
    fi
    SUDO=(sudo)
  fi
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The SOAP toolkit of the service-description check (npm registry).
bash "$(dirname "$0")/../tools/banksim/wsdl-check/install.sh"
