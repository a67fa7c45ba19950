#!/bin/sh
# Runs a command against a private Secret Service: a session bus of its own (dbus-run-session) and a
# gnome-keyring daemon unlocked with a throw-away password. Home and XDG folders point into a scratch
# folder before the bus starts, so nothing the bus starts can reach the user's own keyring; the daemon is
# stopped by its process id when the command ends.
set -eu
if [ -z "${CT_PRIVATE_SECRET_SERVICE:-}" ]; then
  scratch="$(mktemp -d)"
  export CT_PRIVATE_SECRET_SERVICE="$scratch"
  export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  status=0
  dbus-run-session -- "$0" "$@" || status=$?
  rm -rf "$scratch"
  exit "$status"
fi

printf 'test-password' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
bus_query() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "org.freedesktop.DBus.$1" \
    string:org.freedesktop.secrets 2>/dev/null
}
# The daemon may still be registering: wait (5 s at most) so that no call starts a second one by activation.
tries=0
until bus_query NameHasOwner | grep -q 'boolean true'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    echo "run_with_secret_service: the keyring daemon did not register on the session bus" >&2
    exit 1
  fi
  sleep 0.05
done
daemon="$(bus_query GetConnectionUnixProcessID | awk '/uint32/ {print $2}')"
status=0
"$@" || status=$?
[ -n "$daemon" ] && kill "$daemon" 2>/dev/null || true
exit "$status"
