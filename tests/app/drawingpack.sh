#!/bin/sh
# The application's own start (phone and tablet) with an empty caches folder: the
# small drawings its first screen drew are in one pack of that folder once it
# quits, beside their own files.
#   drawingpack.sh APP WORKDIR
set -u
app=$1
work=$2
rm -rf "$work"
for family in phone tablet; do
    caches=$work/caches-$family
    mkdir -p "$work/data-$family" "$caches"
    XDG_CACHE_HOME=$caches "$app" --family $family --data-dir "$work/data-$family" \
        --exit-after-first-paint >"$work/out" 2>"$work/err" || {
        echo "drawingpack.sh: $family did not start: $(tail -n 5 "$work/err")" >&2
        exit 1
    }
    images=$caches/jetlore/images
    ls "$images"/*.pixels >/dev/null 2>&1 || {
        echo "drawingpack.sh: $family drew nothing into $images" >&2
        exit 1
    }
    # A pack holds at least its header (64 bytes) and one entry (128 bytes).
    size=$(stat -c %s "$images/drawings.pack" 2>/dev/null || echo 0)
    [ "$size" -gt 192 ] || {
        echo "drawingpack.sh: $family left no pack in $images" >&2
        exit 1
    }
done
