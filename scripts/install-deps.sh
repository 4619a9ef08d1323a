#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, benchmark and run.
# Idempotent: packages already present are left alone, and the package lists are
# refreshed at most once per run.
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libqt6sql6-sqlite libsqlite3-dev libgl-dev
  qt6-httpserver-dev qt6-websockets-dev
  libquazip1-qt6-dev
  libcrypto++-dev libssl-dev libcurl4-openssl-dev
  fonts-liberation iso-codes tango-icon-theme
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  sqlite3 poppler-utils iputils-ping
  libpq-dev postgresql
  clang
  qt6-charts-dev libqt6opengl6-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The SOAP toolkit of the service-description check (npm; skipped without node).
bash "$(dirname "$0")/../tools/banksim/wsdl-check/install.sh"
