#!/usr/bin/env bash
# scripts/private-mdns leaves nothing behind: its daemons hold none of the
# caller's open files (a lock held by the caller stays the caller's alone), and
# no process stays in its network namespace after a normal end, nor after the
# script is killed outright.
#   private-mdns.sh SCRIPT WORKDIR
# Exits 77 where no namespace can be made.
set -u
script=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
fail() {
    echo "private-mdns.sh: $*" >&2
    exit 1
}
# The processes, outside, still in the network namespace named by its link text.
# One stat reads every process's link (a readlink per process took 40 s on a
# busy machine).
left_in() {
    local ns=$1 line p
    stat -c '%N' /proc/[0-9]*/ns/net 2>/dev/null | while IFS= read -r line; do
        [[ $line == *" -> '$ns'" ]] || continue
        p=${line#\'/proc/}
        p=${p%%/*}
        echo "$p $(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null)"
    done
}
wait_empty() {
    local ns=$1
    for _ in $(seq 50); do
        [[ -z $(left_in "$ns") ]] && return 0
        sleep 0.1
    done
    return 1
}

# A normal end, with a lock file open on a high descriptor: inside, every daemon
# is asked which files it holds.
exec 12>"$work/lock"
"$script" bash -c '
    readlink /proc/self/ns/net >"$1/ns"
    for p in $(pgrep -x "dbus-daemon|avahi-daemon"); do
        for fd in /proc/$p/fd/*; do
            [[ $(readlink "$fd") == "$1/lock" ]] && echo "$(cat /proc/$p/comm) holds the lock"
        done
    done >"$1/holders"
    pgrep -x avahi-daemon >/dev/null || echo "no avahi-daemon inside" >>"$1/holders"
    exit 5' _ "$work"
rc=$?
exec 12>&-
[[ $rc == 77 ]] && exit 77
[[ $rc == 5 ]] || fail "the command's status 5 came back as $rc"
[[ -s $work/ns ]] || fail "the command did not run"
[[ -s $work/holders ]] && fail "$(cat "$work/holders")"
wait_empty "$(cat "$work/ns")" || fail "left after a normal end: $(left_in "$(cat "$work/ns")")"

# Killed outright while its command runs.
rm -f "$work/ns"
"$script" bash -c 'readlink /proc/self/ns/net >"$1/ns.tmp"; mv "$1/ns.tmp" "$1/ns"; sleep 60' _ "$work" &
outer=$!
for _ in $(seq 100); do
    [[ -s $work/ns ]] && break
    sleep 0.1
done
[[ -s $work/ns ]] || { kill -KILL $outer; fail "the killed run's command did not start"; }
ns=$(cat "$work/ns")
[[ -n $(left_in "$ns") ]] || fail "no process seen in the namespace while it runs"
kill -KILL $outer
wait $outer 2>/dev/null
wait_empty "$ns" || fail "left after a kill: $(left_in "$ns")"
echo "private-mdns.sh: nothing left behind"
