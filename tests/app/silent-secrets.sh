#!/usr/bin/env bash
# Runs a command on a private session bus whose secret stores (the Secret
# Service, KDE Wallet, GNOME Keyring) are started on demand and never answer:
# what a desktop does to its callers when its wallet, started by D-Bus, opens a
# first-use dialog. The command sees JETLORE_SILENT_SECRETS set.
# Usage: silent-secrets.sh WORKDIR COMMAND [ARGS...]   (exit 77: no dbus-run-session)
set -euo pipefail
work=$1
shift
command -v dbus-run-session >/dev/null || { echo "no dbus-run-session here"; exit 77; }
rm -rf "$work"
mkdir -p "$work/services"
started="$work/started"
cat >"$work/wallet" <<EOF
#!/bin/sh
echo \$\$ >>"$started"
exec sleep 120
EOF
chmod +x "$work/wallet"
for name in org.freedesktop.secrets org.kde.kwalletd5 org.kde.kwalletd6 org.kde.kwalletd \
  org.gnome.keyring; do
  printf '[D-BUS Service]\nName=%s\nExec=%s\n' "$name" "$work/wallet" >"$work/services/$name.service"
done
cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$work</listen>
  <servicedir>$work/services</servicedir>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
status=0
JETLORE_SILENT_SECRETS=1 XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 KDE_FULL_SESSION=true \
  dbus-run-session --config-file="$work/bus.conf" -- "$@" || status=$?
# The wallets started on demand wait for nobody any more.
if [[ -f $started ]]; then
  while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$started"
fi
exit "$status"
