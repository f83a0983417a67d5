#!/usr/bin/env bash
# The exchange's receiver and sender as jetlore-inspect runs them on loopback:
# a flight sent with a claimed name arrives with it; a frame announcing more than
# the cap, a header that is no length and a connection closed at once are each
# refused; a second flight comes through after the first; and the receiver ends
# after the five connections it was asked for.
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
"$inspect" wifi-receive --port 0 --count 5 >"$work/out" 2>"$work/err" &
receiver=$!
trap 'kill $receiver 2>/dev/null' EXIT
port=
for _ in $(seq 50); do
    port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/err")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || fail "the receiver did not listen: $(cat "$work/err")"
# Each connection waits for the line of the one before it.
lines() {
    local n=$1
    for _ in $(seq 100); do
        [ "$(wc -l <"$work/out")" -ge "$n" ] && return 0
        sleep 0.1
    done
    fail "no line for connection $n: $(cat "$work/out")"
}
"$inspect" wifi-send --host 127.0.0.1 --port "$port" "$answer" --flight 1 --sender "Kim's phone" ||
    fail "the send failed"
lines 1
# A raw frame announcing ten billion bytes.
exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "cannot connect"
printf '9999999999' >&3
lines 2
exec 3>&-
# Ten bytes that are no length.
exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "cannot connect"
printf 'XXXXXXXXXX' >&3
lines 3
exec 3>&-
"$inspect" wifi-send --host 127.0.0.1 --port "$port" "$answer" --flight 0 --sender "Lee" ||
    fail "the second send failed"
lines 4
# Last, a connection closed at once: the receiver ends on its line.
exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "cannot connect"
exec 3>&-
lines 5
for _ in $(seq 100); do
    kill -0 $receiver 2>/dev/null || break
    sleep 0.1
done
kill -0 $receiver 2>/dev/null && fail "the receiver did not end after five connections: $(cat "$work/out")"
wait $receiver || fail "the receiver ended badly: $(cat "$work/err")"
grep -q '"sender":"Kim'"'"'s phone"' "$work/out" || fail "no flight from the claimed sender: $(cat "$work/out")"
grep -q '"FlightNumber":"7"' "$work/out" || fail "not the chosen flight: $(cat "$work/out")"
grep -q '"sender":"Lee"' "$work/out" || fail "no second flight: $(cat "$work/out")"
grep -q '"refused":"length 9999999999' "$work/out" || fail "the long frame was not refused: $(cat "$work/out")"
grep -q '"refused":"a header that is not ten digits"' "$work/out" ||
    fail "the header that is no length was not refused: $(cat "$work/out")"
grep -q '"refused":"closed mid-frame"' "$work/out" || fail "the closed connection is missing: $(cat "$work/out")"
