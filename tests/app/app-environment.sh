#!/usr/bin/env bash
# scripts/run starts the application as the tests start it: as the administrator
# (root) with the web engine's sandbox switched off (QTWEBENGINE_DISABLE_SANDBOX,
# which the application itself never sets), as an ordinary user with it on; a
# value the user set stays as it is.
#   app-environment.sh SCRIPTS_DIR WORKDIR
set -euo pipefail
scripts=$1
work=$2
rm -rf "$work"
mkdir -p "$work/bin"
status=0
grep -qx 'source scripts/app-environment' "$scripts/run" ||
  { echo "app-environment.sh: scripts/run does not take scripts/app-environment" >&2; exit 1; }
# uid, the value set before ("-" for none), the value the application sees ("-" for none)
while read -r uid before expected; do
  printf '#!/bin/sh\n[ "$1" = -u ] && echo %s\n' "$uid" >"$work/bin/id"
  chmod +x "$work/bin/id"
  seen=$(
    unset QTWEBENGINE_DISABLE_SANDBOX
    [[ $before == - ]] || export QTWEBENGINE_DISABLE_SANDBOX=$before
    PATH="$work/bin:$PATH"
    source "$scripts/app-environment"
    echo "${QTWEBENGINE_DISABLE_SANDBOX--}"
  )
  if [[ $seen != "$expected" ]]; then
    echo "app-environment.sh: uid $uid, set before '$before': the application sees '$seen'," \
      "not '$expected'" >&2
    status=1
  fi
done <<'CASES'
0 - 1
1000 - -
0 0 0
1000 1 1
CASES
exit "$status"
