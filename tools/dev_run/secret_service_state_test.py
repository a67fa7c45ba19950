#!/usr/bin/env python3
"""secret_service_state against real keyring daemons, each on a private session bus of its own (the desktop
session keeper's, which DESKTOP_SESSION_KEEPER names) with home and XDG folders in a scratch folder, so no
user keyring is touched; the daemon a case starts is stopped by its process id before the bus goes. The
bus starts no service of the machine's: the case that asks D-Bus to start the daemon installs its service
file."""

import os
import subprocess
import sys
import tempfile
import unittest

STATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "secret_service_state")
KEEPER = os.environ.get("DESKTOP_SESSION_KEEPER", "")

# The keyring daemon's service file as gnome-keyring installs it.
SECRETS_SERVICE = """[D-BUS Service]
Name=org.freedesktop.secrets
Exec=/usr/bin/gnome-keyring-daemon --start --foreground --components=secrets
"""

# Shell helpers the cases share: wait until the name has an owner, and stop that owner.
HELPERS = """
owner() { dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \\
  org.freedesktop.DBus."$1" string:org.freedesktop.secrets 2>/dev/null; }
registered() { for _ in $(seq 200); do owner NameHasOwner | grep -q 'boolean true' && return 0; sleep 0.05; done; return 1; }
stop() { pid="$(owner GetConnectionUnixProcessID | awk '/uint32/ {print $2}')"; [ -n "$pid" ] && kill "$pid"; }
"""

# What each case does before asking, and what the state must be then.
CASES = {
    "no keyring daemon": ("", "absent"),
    "an unlocked default keyring": ("printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null; registered", "usable"),
    "a locked default keyring": (
        "printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null; registered; "
        "dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
        "org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login >/dev/null",
        "locked"),
    # D-Bus starts the daemon on the first call, with no keyring of its own: the case of a session whose
    # earlier scratch keyring went away.
    "a daemon started on demand": (
        "dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
        "org.freedesktop.Secret.Service.ReadAlias string:default >/dev/null; registered", "missing"),
}


def state_after(setup):
    with tempfile.TemporaryDirectory() as scratch:
        run = os.path.join(scratch, "run")
        os.mkdir(run, 0o700)
        environment = {**os.environ, "HOME": scratch, "XDG_DATA_HOME": os.path.join(scratch, "data"),
                       "XDG_CONFIG_HOME": os.path.join(scratch, "config"), "XDG_RUNTIME_DIR": run}
        services = os.path.join(scratch, "services")
        os.mkdir(services)
        with open(os.path.join(services, "org.freedesktop.secrets.service"), "w", encoding="utf-8") as file:
            file.write(SECRETS_SERVICE)
        script = f'{HELPERS}\n{setup}\n"$0"\nstatus=$?\nstop 2>/dev/null\nexit "$status"'
        answer = subprocess.run([KEEPER, "--no-display", "--service-directory", services, "--", "sh", "-c", script, STATE],
                                env=environment, capture_output=True, text=True, timeout=60)
        return answer.stdout.strip(), answer.stderr


class SecretServiceStateTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.access(KEEPER, os.X_OK), "DESKTOP_SESSION_KEEPER names no desktop session keeper")

    def test_each_keyring_gives_its_state(self):
        for case, (setup, expected) in CASES.items():
            with self.subTest(case):
                state, errors = state_after(setup)
                self.assertEqual(state, expected, errors)

    def test_asking_starts_no_daemon(self):
        state, errors = state_after('"$0" >/dev/null; owner NameHasOwner | grep -q "boolean false" && echo still-absent; exit 0')
        self.assertEqual(state, "still-absent", errors)


if __name__ == "__main__":
    sys.exit(unittest.main())
