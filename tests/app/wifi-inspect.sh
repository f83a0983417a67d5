#!/usr/bin/env bash
# The exchange's receiver and sender as jetlore-inspect runs them on loopback:
# a flight sent with a claimed name arrives with it; a frame announcing more than
# the cap is refused.
#   wifi-inspect.sh INSPECT ANSWER.xml WORKDIR
set -u
inspect=$1
answer=$2
work=$3
rm -rf "$work" && mkdir -p "$work"
fail() {
    echo "wifi-inspect.sh: $*" >&2
    exit 1
}
"$inspect" wifi-receive --port 0 --count 2 >"$work/out" 2>"$work/err" &
receiver=$!
trap 'kill $receiver 2>/dev/null' EXIT
port=
for _ in $(seq 50); do
    port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/err")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || fail "the receiver did not listen: $(cat "$work/err")"
"$inspect" wifi-send --host 127.0.0.1 --port "$port" "$answer" --flight 1 --sender "Kim's phone" ||
    fail "the send failed"
sleep 0.3
# A raw frame announcing ten billion bytes.
exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "cannot connect"
printf '9999999999' >&3
wait $receiver || fail "the receiver ended badly: $(cat "$work/err")"
grep -q '"sender":"Kim'"'"'s phone"' "$work/out" || fail "no flight from the claimed sender: $(cat "$work/out")"
grep -q '"FlightNumber":"7"' "$work/out" || fail "not the chosen flight: $(cat "$work/out")"
grep -q '"refused":"length 9999999999' "$work/out" || fail "the long frame was not refused: $(cat "$work/out")"
