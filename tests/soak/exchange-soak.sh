#!/usr/bin/env bash
# Exchange soak: N rounds against taliron-banksim, each queuing payments and
# text messages, arming a random fault on a random service operation, running
# `taliron-cli exchange` and sometimes killing it (SIGKILL) at a random
# moment; then one clean session. Checks that every payment was booked at
# the bank exactly once, every message the bank sent is in InBox exactly
# once, the out-box is empty and the database is sound.
#
#   tests/soak/exchange-soak.sh [N=100] [BUILD_DIR=build]
set -euo pipefail

ROUNDS=${1:-100}
BUILD=$(cd "${2:-build}" && pwd)
CLI="$BUILD/taliron-cli"
SIM="$BUILD/taliron-banksim"
SMS=424242
NETUID=soak-client
WORK=$(mktemp -d)
SIM_PID=
cleanup() {
    if [ -n "$SIM_PID" ]; then kill "$SIM_PID" 2>/dev/null || true; wait "$SIM_PID" 2>/dev/null || true; fi
    rm -rf "$WORK"
}
trap cleanup EXIT

cat >"$WORK/bank.ini" <<EOF
[bank]
name="Bank Soak"
bic=044525999
corr_account=30101810400000000999
execute_delay_ms=0
session_seconds=600

[client_1]
netuid=$NETUID
netpass=soak-pass
number=0001
name="OOO Alpha"
inn=7701234567
kpp=770101001
accounts=40702810600000000001:100000000.00

[client_2]
netuid=other
netpass=other-pass
number=0002
name="OOO Beta"
inn=7702345678
kpp=770201001
accounts=40702810900000000002:0
EOF

"$SIM" --config "$WORK/bank.ini" --state "$WORK/bank.db" --listen 127.0.0.1:0 \
    --fixed-sms-code "$SMS" --client-config "$NETUID" "$WORK/taliron.ini" >"$WORK/sim.log" 2>&1 &
SIM_PID=$!
for _ in $(seq 100); do
    grep -q '^listening on' "$WORK/sim.log" 2>/dev/null && break
    sleep 0.1
done
BASE=$(sed -n 's/^listening on \(http:[^ ]*\).*/\1/p' "$WORK/sim.log" | head -1)
[ -n "$BASE" ] || { echo "soak: the simulator did not start"; cat "$WORK/sim.log"; exit 1; }

DB="$WORK/t.db"
echo secret >"$WORK/pw"
"$CLI" init-db "$DB" --admin Admin --password-file "$WORK/pw" >/dev/null
"$CLI" load-config --db "$DB" "$WORK/taliron.ini" >/dev/null
sql() { "$CLI" sql --db "$DB" "$1" | tail -n +2; }
ACCOUNT=$(sql "SELECT ID FROM Accounts WHERE Designation='40702810600000000001'")
control() { curl -sf -X POST -H 'Content-Type: application/json' -d "$2" "$BASE/sim/$1" >/dev/null; }

OPS=(taliron750_readmail taliron750_requestsession taliron750_opensession taliron750_write
     taliron750_closesession taliron750_listforread taliron750_read taliron750_confirmreading)
MODES=(http500 soapfault malformed close delay)
PAYMENTS=0
TEXTS=0
KILLS=0
FAULTS=0
start=$(date +%s%N)

for round in $(seq "$ROUNDS"); do
    for _ in 1 2; do
        PAYMENTS=$((PAYMENTS + 1))
        id=$("$CLI" sql --db "$DB" "INSERT INTO Documents (AccountID, DocClass, DocNumber, TheDate, \
OperType, Queue, Amount, Originator, OriginatorINN, OriginatorAccount, Beneficiary, BeneficiaryINN, \
BeneficiaryAccount, BeneficiaryBankBIC, Details, Direction) VALUES ($ACCOUNT, 101, $PAYMENTS, \
#$(date +%m/%d/%Y)#, 1, 5, $PAYMENTS.25, 'OOO Alpha', '7701234567', '40702810600000000001', 'OOO Beta', \
'7702345678', '40702810900000000002', '044525999', 'soak $PAYMENTS', 0)" >/dev/null
             sql "SELECT MAX(ID) FROM Documents")
        "$CLI" queue --db "$DB" --user Admin --document "$id" >/dev/null
    done
    TEXTS=$((TEXTS + 1))
    echo "soak text $TEXTS" >"$WORK/msg.txt"
    "$CLI" outbox add-text --db "$DB" "$WORK/msg.txt" >/dev/null
    control notice "{\"netuid\":\"$NETUID\",\"text\":\"notice $round\"}"
    if [ $((RANDOM % 3)) -eq 0 ]; then
        control letter "{\"netuid\":\"$NETUID\",\"text\":\"letter $round\"}"
    fi
    op=${OPS[$((RANDOM % ${#OPS[@]}))]}
    mode=${MODES[$((RANDOM % ${#MODES[@]}))]}
    control fault "{\"operation\":\"$op\",\"mode\":\"$mode\",\"delay_ms\":300}"
    FAULTS=$((FAULTS + 1))
    "$CLI" exchange --db "$DB" --user Admin --password-file "$WORK/pw" --both --no-pause \
        --sms-code "$SMS" >>"$WORK/cli.log" 2>&1 &
    pid=$!
    if [ $((RANDOM % 2)) -eq 0 ]; then
        sleep "$(printf "0.%02d" $((RANDOM % 20)))"
        if kill -KILL "$pid" 2>/dev/null; then KILLS=$((KILLS + 1)); fi
    fi
    wait "$pid" 2>/dev/null || true
    control fault '{"mode":"none"}'
    if [ $((RANDOM % 4)) -eq 0 ]; then control execute '{}'; fi
done

control fault '{"mode":"none"}'
"$CLI" exchange --db "$DB" --user Admin --password-file "$WORK/pw" --both --no-pause \
    --sms-code "$SMS" >>"$WORK/cli.log" 2>&1
end=$(date +%s%N)

STATE=$(curl -sf "$BASE/sim/state?netuid=$NETUID")
fail=0
check() { # what, got, want
    if [ "$2" != "$3" ]; then echo "soak: FAIL $1: $2, expected $3"; fail=1; fi
}
read -r booked distinct_refs queue_total queue_unconfirmed staff <<<"$(python3 -c '
import json, sys
s = json.load(sys.stdin)
p = s["payments"]
print(len(p), len({x["reference"] for x in p}), len(s["queue"]),
      sum(1 for q in s["queue"] if not q["confirmed"]), len(s["staff"]))' <<<"$STATE")"
check "payments booked at the bank" "$booked" "$PAYMENTS"
check "distinct references booked" "$distinct_refs" "$PAYMENTS"
check "text messages at the bank" "$staff" "$TEXTS"
check "messages left unconfirmed at the bank" "$queue_unconfirmed" 0
check "InBox rows" "$(sql 'SELECT COUNT(*) FROM InBox')" "$queue_total"
check "distinct PostIDs in InBox" "$(sql 'SELECT COUNT(DISTINCT PostID) FROM InBox')" "$queue_total"
check "OutBox rows" "$(sql 'SELECT COUNT(*) FROM OutBox')" 0
check "unprocessed InBox rows" "$(sql 'SELECT COUNT(*) FROM InBox WHERE Processed=0')" 0
check "integrity" "$("$CLI" sql --db "$DB" 'PRAGMA integrity_check' | tail -1)" ok

printf 'soak: %d rounds, %d payments, %d text messages, %d faults armed, %d kills, ' \
    "$ROUNDS" "$PAYMENTS" "$TEXTS" "$FAULTS" "$KILLS"
printf '%d messages received, %s s\n' "$queue_total" "$(( (end - start) / 1000000000 )).$(( (end - start) / 100000000 % 10 ))"
if [ "$fail" -ne 0 ]; then
    echo "soak: last lines of the command log:"; tail -20 "$WORK/cli.log"
    exit 1
fi
echo "soak: OK"
