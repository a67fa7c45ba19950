#!/bin/sh
# Runs a command against a private Secret Service: a session bus of its own (dbus-run-session) and a
# gnome-keyring daemon whose keyrings live in a scratch home, unlocked with a throw-away password.
# Tests never touch the user's own keyring.
set -eu
if [ -z "${CT_PRIVATE_SECRET_SERVICE:-}" ]; then
  export CT_PRIVATE_SECRET_SERVICE=1
  exec dbus-run-session -- "$0" "$@"
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'test-password' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
"$@"
