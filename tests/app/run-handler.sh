#!/bin/sh
# The user's own handler of the application's schemes outlives scripts/run however
# a run ends: a run that ends gives it back, and so does the next run after one
# that was killed (SIGKILL: no trap of the script runs) while its handler was in
# place, with a display or without. The real scripts/run and scripts/url-handler
# run in a tree of their own whose setup, build, stand-in and application are
# stand-ins that only say they ran.
#   run-handler.sh SCRIPTS WORKDIR
set -u
scripts=$1
work=$2
rm -rf "$work"
tree=$work/tree
mkdir -p "$tree/scripts" "$tree/build/default/app" "$tree/build/default/tools/standin" \
    "$work/runtime"
chmod 700 "$work/runtime"

fail() {
    echo "run-handler.sh: $*" >&2
    exit 1
}
command -v xdg-mime >/dev/null || fail "xdg-mime is missing (package xdg-utils)"

ln -s "$scripts/run" "$scripts/url-handler" "$scripts/app-environment" "$tree/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/setup"
printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/build"
: >"$tree/build/default/build.ninja"
# The stand-in writes its port and waits; the application says it started and
# ends at once, or waits to be killed while the file "hold" is there.
cat >"$tree/build/default/tools/standin/jetlore-standin" <<EOF
#!/bin/sh
echo \$\$ >"$work/standin.pid"
while [ \$# -gt 0 ]; do
    [ "\$1" = --port-file ] && echo 8089 >"\$2"
    shift
done
exec sleep 600
EOF
cat >"$tree/build/default/app/jetlore" <<EOF
#!/bin/sh
echo \$\$ >"$work/app.pid"
[ -e "$work/hold" ] && exec sleep 600
exit 0
EOF
chmod +x "$tree/scripts/setup" "$tree/scripts/build" \
    "$tree/build/default/tools/standin/jetlore-standin" "$tree/build/default/app/jetlore"

# A desktop of the user's own, on xdg-mime's generic road, whose handler of both
# schemes is an entry of the user's.
export XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID BROWSER
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
printf '[Desktop Entry]\nType=Application\nName=Mine\nExec=true %%u\n' \
    >"$XDG_DATA_HOME/applications/mine.desktop"
xdg-mime default mine.desktop x-scheme-handler/jetlore x-scheme-handler/jetlorepro

handlers() {
    echo "$(xdg-mime query default x-scheme-handler/jetlore) $(xdg-mime query default x-scheme-handler/jetlorepro)"
}
expect_mine() {
    [ "$(handlers)" = "mine.desktop mine.desktop" ] || fail "$1: the handlers are '$(handlers)'"
}
stop_pid() {
    [ -s "$1" ] && kill "$(cat "$1")" 2>/dev/null
    rm -f "$1"
}
run_to_end() { # DISPLAY...
    rm -f "$work/hold" "$work/app.pid"
    env "$@" "$tree/scripts/run" >"$work/run.out" 2>&1 || fail "the run failed: $(cat "$work/run.out")"
    [ -s "$work/app.pid" ] || fail "the run started no application: $(cat "$work/run.out")"
}
# A run with a display, killed while its application runs.
run_killed() {
    touch "$work/hold"
    rm -f "$work/app.pid"
    DISPLAY=:0 "$tree/scripts/run" >"$work/killed.out" 2>&1 &
    run=$!
    for _ in $(seq 200); do
        [ -s "$work/app.pid" ] && break
        kill -0 $run 2>/dev/null || fail "the run ended: $(cat "$work/killed.out")"
        sleep 0.05
    done
    [ -s "$work/app.pid" ] || fail "the run never started its application"
    case $(handlers) in
    "jetlore-run-"*) ;;
    *) fail "the run did not take the schemes: '$(handlers)'" ;;
    esac
    kill -KILL $run
    wait $run 2>/dev/null
    stop_pid "$work/app.pid"
    stop_pid "$work/standin.pid"
    case $(handlers) in
    "jetlore-run-"*) ;;
    *) fail "the killed run gave the schemes back: '$(handlers)'" ;;
    esac
}
no_run_entry() {
    for entry in "$XDG_DATA_HOME"/applications/jetlore-run-*; do
        [ -e "$entry" ] && fail "a run's entry stayed: $entry"
    done
}
trap 'stop_pid "$work/app.pid"; stop_pid "$work/standin.pid"' EXIT

# A run that ends gives the schemes back.
run_to_end DISPLAY=:0
expect_mine "after a run that ended"

# The run after a killed one gives them back as well.
run_killed
run_to_end DISPLAY=:0
expect_mine "after a run that followed a killed one"
no_run_entry

# So does a run without a display, which installs no handler of its own.
run_killed
run_to_end -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen
expect_mine "after a run without a display that followed a killed one"
no_run_entry
exit 0
