#!/bin/sh
# The desktop's handler of the application's own schemes as scripts/run installs
# it (scripts/url-handler): xdg-open of a TripIt callback, the way the browser
# hands it on, reaches the instance running on the run's data folder; removing
# the handler gives the schemes back.
#   url-handler.sh SCRIPT APP WORKDIR
set -u
script=$1
app=$2
work=$3
rm -rf "$work"
mkdir -p "$work/data" "$work/runtime"
chmod 700 "$work/runtime"

fail() {
    echo "url-handler.sh: $*" >&2
    exit 1
}
command -v xdg-open >/dev/null || fail "xdg-open is missing (package xdg-utils)"

# A desktop of the user's own, on xdg-open's generic road (no desktop environment
# named; it opens a scheme's handler only where a display is named). The hand-off
# channel is the socket in the private runtime folder.
export XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config"
export DISPLAY="${DISPLAY:-:0}"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID BROWSER
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" XDG_RUNTIME_DIR="$work/runtime"

earlier=$("$script" install jetlore-test-run "$app" --data-dir "$work/data") || fail "install failed"
[ -z "$earlier" ] || fail "a handler before the first: $earlier"
[ "$(xdg-mime query default x-scheme-handler/jetlorepro)" = jetlore-test-run.desktop ] ||
    fail "jetlorepro: is not handed to the run's entry"

"$app" --data-dir "$work/data" >"$work/first.out" 2>"$work/first.err" &
first=$!
trap 'kill $first 2>/dev/null' EXIT
# The instance takes URLs once its first frame shows: its socket appears then.
for _ in $(seq 200); do
    kill -0 $first 2>/dev/null || fail "the instance ended: $(cat "$work/first.err")"
    ls "$work/runtime" | grep -q '^jetlore-' && break
    sleep 0.05
done
ls "$work/runtime" | grep -q '^jetlore-' || fail "the instance never listened"

timeout 30 xdg-open 'jetlore://TripItSync?oauth_token=t' >"$work/open.out" 2>"$work/open.err" ||
    fail "xdg-open failed: $(cat "$work/open.err")"
grep -q "handed the URL to the running instance" "$work/open.out" ||
    fail "the URL did not reach the running instance: $(cat "$work/open.out" "$work/open.err")"

"$script" remove jetlore-test-run "$earlier" || fail "remove failed"
[ ! -e "$XDG_DATA_HOME/applications/jetlore-test-run.desktop" ] || fail "the entry stayed"
[ -z "$(xdg-mime query default x-scheme-handler/jetlore)" ] || fail "the scheme is still handed on"
exit 0
