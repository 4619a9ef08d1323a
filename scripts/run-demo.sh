#!/usr/bin/env bash
# Starts the workstation on a demo installation, creating it on first use.
set -euo pipefail
build=${1:-build}
demo=${2:-demo}
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)
db="$demo/taliron.db"
if [ ! -f "$db" ]; then
  pw="$demo/admin-password.txt"
  [ -f "$pw" ] || head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 10 > "$pw"
  "$build/taliron-cli" init-db "$db" --admin Admin --password-file "$pw"
  echo "demo installation: $db (user Admin, password in $pw)"
fi
export TALIRON_HOME="$demo"
exec "$build/taliron" "$db"
