#!/bin/sh
# Runs a command against a private Secret Service: a gnome-keyring daemon unlocked with a throw-away
# password on the private session bus it is started under (private_secret_service.hpp starts one that
# activates no service of the machine's). Home and XDG folders point into the scratch folder
# CT_PRIVATE_SECRET_SERVICE names, so the daemon never reaches the user's own keyring; it is stopped by its
# process id when the command ends, and the scratch folder removed.
set -eu
scratch="${CT_PRIVATE_SECRET_SERVICE:-}"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ ! -d "$scratch" ]; then
  echo "run_with_secret_service: run it on a private session bus with CT_PRIVATE_SECRET_SERVICE naming its scratch folder" >&2
  exit 1
fi
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

printf 'test-password' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
bus_query() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "org.freedesktop.DBus.$1" \
    string:org.freedesktop.secrets 2>/dev/null
}
# The daemon may still be registering: wait (5 s at most) before the command's first call.
tries=0
until bus_query NameHasOwner | grep -q 'boolean true'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    echo "run_with_secret_service: the keyring daemon did not register on the session bus" >&2
    rm -rf "$scratch"
    exit 1
  fi
  sleep 0.05
done
daemon="$(bus_query GetConnectionUnixProcessID | awk '/uint32/ {print $2}')"
status=0
"$@" || status=$?
[ -n "$daemon" ] && kill "$daemon" 2>/dev/null || true
rm -rf "$scratch"
exit "$status"
