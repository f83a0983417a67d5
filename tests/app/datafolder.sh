#!/bin/sh
# The application's start on data folders it must refuse and ones it makes.
#   datafolder.sh CASE APP WORKDIR
# foreign: a data folder another user owns (given to "nobody"; needs root) is not
#          used by either family: the start says so on stderr, runs, and leaves
#          the folder and what was planted in it exactly as they were.
# open:    the same for a data folder of the user's own that everyone may write in.
# fresh:   a data folder the application makes itself in a shared temporary folder
#          (as the README's second instance does) is the user's alone and used.
# parents: the data, caches and settings folders made in a fresh home, and every
#          folder made above them, are the user's alone.
set -u
case_=$1
app=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"

fail() {
    echo "datafolder.sh $case_: $*" >&2
    exit 1
}

# Every entry below a folder with its mode, owner and bytes.
snapshot() {
    (cd "$1" && find . -exec stat -c '%n %a %U %s' {} + | sort && find . -type f -exec md5sum {} + | sort)
}

# refused REASON HOW: plants what another user would in a data folder, makes the
# folder theirs or open to everyone (HOW), then starts both families on it.
refused() {
    reason=$1
    folder=$work/data
    mkdir "$folder"
    printf '[General]\nCalendarSync=true\ncalendar/root=%s\n' "$folder/calendars" >"$folder/defaults.ini"
    printf '{"jetlore:h|h|n|1":"their token"}' >"$folder/secrets.json"
    mkdir "$folder/calendars"
    case $2 in
    theirs) chown -R nobody "$folder" || fail "cannot give $folder to nobody" ;;
    open) chmod 777 "$folder" ;;
    esac
    before=$(snapshot "$folder")
    for family in phone tablet; do
        "$app" --family $family --data-dir "$folder" --screenshot "$work/$family.png" \
            >"$work/out" 2>"$work/err" || fail "$family did not run: $(cat "$work/err")"
        grep -q "jetlore: the data folder $folder is not used ($reason)" "$work/err" ||
            fail "$family did not say why: $(cat "$work/err")"
        test -s "$work/$family.png" || fail "$family showed no window"
        [ "$(snapshot "$folder")" = "$before" ] || fail "$family changed the refused folder"
    done
}

case $case_ in
foreign)
    if [ "$(id -u)" != 0 ]; then
        echo "skipped: giving a folder to another user needs root"
        exit 0
    fi
    refused "it belongs to another user" theirs
    ;;
open)
    refused "other users may write in it" open
    ;;
fresh)
    mkdir -m 1777 "$work/shared-tmp"
    folder=$work/shared-tmp/jetlore-b
    "$app" --data-dir "$folder" --screenshot "$work/shot.png" >"$work/out" 2>"$work/err" ||
        fail "did not run: $(cat "$work/err")"
    if grep -q "is not used" "$work/err"; then fail "refused its own folder: $(cat "$work/err")"; fi
    [ "$(stat -c %a "$folder")" = 700 ] || fail "made $folder $(stat -c %a "$folder")"
    test -s "$folder/fh.sql" && test -f "$folder/defaults.ini" || fail "nothing saved in $folder"
    ;;
parents)
    home=$work/home
    XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache XDG_CONFIG_HOME=$home/.config \
        "$app" --screenshot "$work/shot.png" >"$work/out" 2>"$work/err" ||
        fail "did not run: $(cat "$work/err")"
    for made in "" /.local /.local/share /.local/share/jetlore /.cache /.cache/jetlore /.config \
        /.config/jetlore; do
        [ "$(stat -c %a "$home$made")" = 700 ] || fail "made $home$made $(stat -c %a "$home$made")"
    done
    ;;
*)
    fail "no such case"
    ;;
esac
