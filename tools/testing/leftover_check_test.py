#!/usr/bin/env python3
"""The leftover check on runs that leave a process or a file behind, and on runs that leave nothing."""

import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parent / "leftover_check.py"
# The check's settle and stop waits, with room for a loaded machine.
RUN_LIMIT = 120


def check(command, root):
    return subprocess.run([sys.executable, "-B", str(CHECK), "--root", str(root), "--", *command],
                          capture_output=True, text=True, timeout=RUN_LIMIT)


def running(pid):
    try:
        with open(f"/proc/{pid}/stat") as status:
            return status.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class LeftoverCheckTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.scratch.name) / "run"

    def tearDown(self):
        self.scratch.cleanup()

    def test_a_run_that_leaves_a_daemon_and_files_fails_naming_them_and_they_go(self):
        # A daemon of its own session, orphaned when the command ends, a folder in TMPDIR and a socket's
        # file in the runtime folder.
        script = ('mkdir "$TMPDIR/corvane-talvo-test-stray"; touch "$XDG_RUNTIME_DIR/bus";'
                  'setsid sleep 600 </dev/null >/dev/null 2>&1 &')
        result = check(["/bin/sh", "-c", script], self.root)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("left 1 process and 2 files behind", result.stdout)
        self.assertIn("tmp/corvane-talvo-test-stray", result.stdout)
        self.assertIn("runtime/bus", result.stdout)
        daemon = re.search(r"process (\d+): sleep 600", result.stdout)
        self.assertIsNotNone(daemon, result.stdout)
        self.assertFalse(running(int(daemon.group(1))), "the stray process was not ended")
        self.assertFalse(self.root.exists())

    def test_a_process_outside_the_run_that_names_its_root_is_left_behind_too(self):
        # Not started under the check (as a service a bus of the desktop starts), working in the run's root.
        (self.root / "tmp").mkdir(parents=True)
        outside = subprocess.Popen(["sleep", "601"], cwd=self.root / "tmp")
        try:
            result = check(["/bin/true"], self.root)
            self.assertEqual(outside.wait(timeout=RUN_LIMIT), -15, "the process was not ended")
        finally:
            outside.kill()
            outside.wait()
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn(f"process {outside.pid}: sleep 601", result.stdout)

    def test_a_run_that_cleans_up_passes_with_its_own_status_and_its_root_goes(self):
        cases = [
            ("nothing made", "true", 0),
            ("a folder and a child, both gone at the end",
             'd=$(mktemp -d); case "$d" in "$TMPDIR"/*) ;; *) exit 9;; esac; sleep 0.1 & wait; rm -r "$d"', 0),
            ("a failing command", "exit 3", 3),
        ]
        for name, script, status in cases:
            with self.subTest(name):
                result = check(["/bin/sh", "-c", script], self.root)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertNotIn("left", result.stdout)
                self.assertFalse(self.root.exists())


if __name__ == "__main__":
    unittest.main()
