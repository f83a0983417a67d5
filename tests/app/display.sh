#!/bin/sh
# The start on a display, as a user's window starts: the xcb platform on an X
# server in memory (Xvfb; skipped, 77, where there is none: scripts/setup --bench
# installs it).
#   display.sh APP WORKDIR
# The first paint makes no GL context, phone and tablet: neither Qt's GL
# integration nor a GL driver loads before it (the web engine's shared context is
# made when its first page opens).
set -u
app=$1
work=$2
if ! command -v Xvfb >/dev/null; then
    echo "display.sh: no Xvfb here (scripts/setup --bench installs it): skipped"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "display.sh: $*" >&2
    exit 1
}

# Xvfb picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(head -n 1 "$work/display")"
QT_QPA_PLATFORM=xcb
export DISPLAY QT_QPA_PLATFORM

for family in phone tablet; do
    LD_DEBUG=files "$app" --family $family --data-dir "$work/data-$family" --exit-after-first-paint \
        >"$work/out" 2>"$work/err" || fail "$family did not start: $(tail -n 5 "$work/err")"
    grep -q "first paint" "$work/out" || fail "$family: no first paint"
    if grep -E "file=[^ ]*(xcbglintegrations|_dri\.so|libGLX_[a-z]+\.so|libEGL_[a-z]+\.so)" "$work/err" >&2; then
        fail "$family: a GL context was made before the first paint"
    fi
done
