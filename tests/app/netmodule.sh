#!/bin/sh
# The application and its network module (jetlore-net.so beside the executable).
#   netmodule.sh CASE APP WORKDIR
# missing:  without the module the application does not start and says why.
# broken:   a module that cannot be loaded is reported; the application runs on.
# late:     neither the module nor the libraries behind it load before the first paint
#           (phone and tablet),
#           and nothing of the web engine, positioning or the desktop's secret store
#           loads at all.
# handover: a second start with a URL hands it to the running instance (over the
#           session bus when one runs, else over the socket in the runtime folder).
# handover-bus: the same on a private session bus (dbus-run-session).
# handover-socket: the same without a bus, the socket in a private runtime folder.
# exports:  the executable exports no symbol of its own (the module needs none; what
#           nm lists besides the linker's own are template instances the shared
#           libraries share, weak or unique), and the module refers to none of ours.
set -u
case_=$1
app=$2
work=$3
if [ "$case_" != handover-run ] && [ "$case_" != handover ] || [ ! -d "$work" ]; then
    rm -rf "$work"
fi
mkdir -p "$work/data"

fail() {
    echo "netmodule.sh $case_: $*" >&2
    exit 1
}

case $case_ in
handover-bus)
    command -v dbus-run-session >/dev/null || fail "dbus-run-session is missing (package dbus)"
    exec dbus-run-session -- sh "$0" handover "$app" "$work"
    ;;
handover-socket)
    mkdir -m 700 "$work/runtime"
    DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus XDG_RUNTIME_DIR=$work/runtime \
        sh "$0" handover-run "$app" "$work" || exit 1
    ls "$work/runtime" | grep -q '^jetlore-' || fail "no socket in the runtime folder"
    ;;
missing)
    mkdir "$work/bin"
    cp "$app" "$work/bin/jetlore"
    if "$work/bin/jetlore" --data-dir "$work/data" --exit-after-first-paint >"$work/out" 2>"$work/err"; then
        fail "started without its network module"
    fi
    grep -q "network module is missing: $work/bin/jetlore-net.so" "$work/err" ||
        fail "no clear error: $(cat "$work/err")"
    ;;
broken)
    mkdir "$work/bin"
    cp "$app" "$work/bin/jetlore"
    echo "not a library" >"$work/bin/jetlore-net.so"
    "$work/bin/jetlore" --data-dir "$work/data" --screenshot "$work/shot.png" >"$work/out" 2>"$work/err" ||
        fail "did not run on: $(cat "$work/err")"
    grep -q "cannot load the network module" "$work/err" ||
        fail "the failed load was not reported: $(cat "$work/err")"
    ;;
exports)
    command -v nm >/dev/null || fail "nm is missing (package binutils)"
    nm -D --defined-only "$app" >"$work/exported" || fail "nm failed"
    own=$(awk '$2 ~ /^[TtDdBbRrGgSs]$/ && $3 !~ /@/ && $3 !~ /^(__bss_start|_edata|_end|_IO_stdin_used)$/' "$work/exported"
        grep -E ' (_ZN[K]?2jl|jetlore|jl_)' "$work/exported")
    [ -z "$own" ] || fail "the executable exports: $own"
    module=$(dirname "$app")/jetlore-net.so
    ours=$(nm -D --undefined-only "$module" | grep -E '_ZN[K]?2jl|jetlore')
    [ -z "$ours" ] || fail "the module needs symbols of the executable: $ours"
    ;;
late)
    # A window whose first frame takes longer than the start's wait for it (1 s, a
    # busy machine) lets the work queued behind the frame go on without it: such a
    # start proves nothing here and is run again.
    for family in phone tablet; do
        for attempt in 1 2 3; do
            began=$(date +%s%N)
            LD_DEBUG=files "$app" --family $family --data-dir "$work/data-$family" --exit-after-first-paint \
                >"$work/out" 2>"$work/err" || fail "$family did not start: $(tail -n 5 "$work/err")"
            took=$((($(date +%s%N) - began) / 1000000))
            grep -q "first paint" "$work/out" || fail "$family: no first paint"
            early=""
            grep -qE "file=[^ ]*(jetlore-net|libQt6Network|libcrypto)" "$work/err" &&
                early="loaded before the first paint"
            # The web engine and positioning load only when a web page or a place opens,
            # the secret store's library when a sign-in is read (after the first frame).
            grep -qE "file=[^ ]*(jetlore-web|jetlore-position|libQt6WebEngine|libQt6Positioning)" "$work/err" &&
                early="the web engine or positioning loaded at start"
            grep -qE "file=[^ ]*(jetlore-keychain|libqt6keychain)" "$work/err" &&
                early="the secret store's library loaded at start"
            [ -z "$early" ] && break
            if [ "$took" -lt 1000 ] || [ $attempt -eq 3 ]; then
                grep -E "file=[^ ]*(jetlore-|libQt6Network|libcrypto|libQt6WebEngine|libQt6Positioning|libqt6keychain)" "$work/err" >&2
                fail "$family: $early (the start took $took ms)"
            fi
            echo "netmodule.sh late: $family took $took ms, past the wait for its first frame: again" >&2
        done
    done
    ;;
handover | handover-run)
    "$app" --data-dir "$work/data" >"$work/first.out" 2>"$work/first.err" &
    first=$!
    trap 'kill $first 2>/dev/null' EXIT
    # The running instance takes URLs once its first frame shows; until then a
    # second start runs on its own (and ends at its first paint here).
    for _ in $(seq 100); do
        kill -0 $first 2>/dev/null || fail "the first instance ended: $(cat "$work/first.err")"
        "$app" --data-dir "$work/data" --exit-after-first-paint \
            'jetlore://TripItSync?oauth_token=t' >"$work/second.out" 2>"$work/second.err"
        if grep -q "handed the URL to the running instance" "$work/second.out"; then
            exit 0
        fi
        sleep 0.1
    done
    fail "the URL was never handed over: $(cat "$work/second.err")"
    ;;
*)
    fail "unknown case"
    ;;
esac
