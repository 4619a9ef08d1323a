#!/usr/bin/env bash
# Opens the workstation on the demo installation, talking to a demo bank
# (taliron-banksim) on a free port of 127.0.0.1. The demo is created on first
# use; its user's password is shown once then. The bank is stopped when the
# workstation exits.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
demo=${2:-demo}
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)
db="$demo/taliron.db"
config="$demo/banksim.ini"
log="$demo/banksim.log"

if [ ! -f "$db" ]; then
  "$build/taliron-cli" init-db "$db" --demo
fi
if [ ! -f "$config" ]; then
  echo "run-demo: $config is missing; remove $db to make the demo again" >&2
  exit 1
fi
# The program folder's configuration: no VPN in front of the demo bank.
[ -f "$demo/taliron.ini" ] || printf '[configuration]\nvpn=none\n' > "$demo/taliron.ini"

"$build/taliron-banksim" --config "$config" --state "$demo/banksim-state.db" \
  --listen 127.0.0.1:0 > "$log" 2>&1 &
bank=$!
follower=
app=
# Everything this script started is ended by its process id, the bank last.
stop_all() {
  local pid
  for pid in $app $follower $bank; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_all EXIT
trap 'exit 143' INT TERM HUP

# Its first line names the port; give it ten seconds.
port=
for _ in $(seq 100); do
  first=$(head -n 1 "$log" 2>/dev/null || true)
  if [[ $first == "listening on http://127.0.0.1:"* ]]; then
    port=${first##*:}
    break
  fi
  kill -0 "$bank" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "run-demo: the demo bank did not start:" >&2
  cat "$log" >&2
  exit 1
fi
"$build/taliron-cli" setting set taliron.server "http://127.0.0.1:$port" --db "$db"
"$build/taliron-cli" setting set update.location "http://127.0.0.1:$port/webupdate/" --db "$db"
echo "demo bank: http://127.0.0.1:$port (its log, with the SMS codes it sends: $log)"
# The bank's log lines (the SMS codes among them) on this terminal.
tail -n +2 -f --pid="$bank" "$log" &
follower=$!

# In the background, so a signal to this script is handled at once.
TALIRON_HOME="$demo" "$build/taliron" "$db" &
app=$!
status=0
wait "$app" || status=$?
app=
exit "$status"
