#!/usr/bin/env bash
# Installs the SOAP toolkit used by the service-description check (idempotent).
# Does nothing when node or npm is missing: the check is then skipped.
set -euo pipefail
cd "$(dirname "$0")"
command -v node >/dev/null && command -v npm >/dev/null || exit 0
[ -d node_modules/soap ] && exit 0
npm install --no-audit --no-fund --loglevel=error
