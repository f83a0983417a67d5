#!/bin/sh
# The window on screens of two sizes, as a user's window starts: the xcb platform
# on an X server in memory (Xvfb) without a window manager, the window measured
# as the X server holds it (xwininfo; skipped, 77, where either is missing:
# scripts/setup --bench installs both).
#   screen-fit.sh APP TESTS WORKDIR
# On 1280x1024 the portrait tablet (768x1024) and its title bar do not fit: its
# window is scaled down to leave room for them. What fits keeps its own size:
# the landscape tablet and the phone there, the portrait tablet on 1600x1280.
# TESTS (the platform's test program) then runs its tests that need a display.
set -u
app=$1
tests=$2
work=$3
for tool in Xvfb xwininfo; do
    if ! command -v $tool >/dev/null; then
        echo "screen-fit.sh: no $tool here (scripts/setup --bench installs it): skipped"
        exit 77
    fi
done
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "screen-fit.sh: $*" >&2
    exit 1
}

xvfb=
started=
cleanup() {
    [ -n "$started" ] && kill "$started" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
}
trap cleanup EXIT

# An X server of the given size; DISPLAY names it.
start_screen() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 200); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
}

# The size (WxH) of the application's window on the screen once it shows.
shown_size() {
    for _ in $(seq 300); do
        for id in $(xwininfo -root -tree 2>/dev/null | awk '/"Jetlore": \("jetlore"/ { print $1 }'); do
            info=$(xwininfo -id "$id" 2>/dev/null) || continue
            if printf '%s\n' "$info" | grep -q "Map State: IsViewable"; then
                printf '%s\n' "$info" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# check SCREEN NAME EXPECTED ARGS...: EXPECTED is the window's exact size, or
# "fits" (at most the screen less a title bar's 40 pixels, and smaller than the
# window's own 768x1024).
check() {
    screen=$1 name=$2 expected=$3
    shift 3
    QT_QPA_PLATFORM=xcb "$app" --data-dir "$work/data-$name" "$@" >"$work/$name.out" 2>&1 &
    started=$!
    size=$(shown_size) || fail "$name: no window shown on $screen: $(tail -n 5 "$work/$name.out")"
    kill "$started" 2>/dev/null
    wait "$started" 2>/dev/null
    started=
    w=${size%x*} h=${size#*x}
    screen_h=${screen#*x}
    if [ "$expected" = fits ]; then
        [ "$h" -le $((screen_h - 40)) ] && [ "$w" -lt 768 ] ||
            fail "$name on $screen: a window of $size runs off the screen"
    else
        [ "$size" = "$expected" ] || fail "$name on $screen: a window of $size, not $expected"
    fi
    echo "$name on $screen: $size"
}

start_screen 1280x1024
check 1280x1024 tablet-portrait fits --family tablet --portrait
check 1280x1024 tablet-landscape 1024x768 --family tablet
check 1280x1024 phone 320x480 --family phone
start_screen 1600x1280
check 1600x1280 tablet-portrait-large 768x1024 --family tablet --portrait

# The web engine does not run as the administrator unless its sandbox is off (as
# for the other tests).
if [ "$(id -u)" = 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX+set}" ]; then
    QTWEBENGINE_DISABLE_SANDBOX=1
    export QTWEBENGINE_DISABLE_SANDBOX
fi
QT_QPA_PLATFORM=xcb "$tests" --gtest_filter='ScreenFitOnDisplay.*' >"$work/tests.out" 2>&1 ||
    fail "the tests on a display failed: $(grep -A 3 -E 'Failure|FAILED' "$work/tests.out" | head -n 20)"
grep -q "\[  PASSED  \] 1 test" "$work/tests.out" || fail "the tests on a display did not run: $(tail -n 5 "$work/tests.out")"
