#!/usr/bin/env bash
# Installs the SOAP toolkit used by the service-description check, at the
# versions of package-lock.json (idempotent). scripts/install-deps.sh installs
# node and npm first; without them, or without the npm registry, it says which
# two tests will be skipped and why.
set -euo pipefail
cd "$(dirname "$0")"
[ -d node_modules/soap ] && exit 0
warn() {
  echo "wsdl-check: $1, so the two tests WsdlToolkit.* will be skipped;" \
       "run tools/banksim/wsdl-check/install.sh once it is mended." >&2
  exit 0
}
command -v node > /dev/null && command -v npm > /dev/null || warn "node or npm is not installed"
npm ci --no-audit --no-fund --loglevel=error || warn "npm could not install the soap package"
