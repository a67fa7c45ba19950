#!/usr/bin/env python3
"""Runs a test command in a temporary root of its own and fails when the run leaves something behind.

  leftover_check.py [--root DIR] -- COMMAND ARGUMENTS...

The command gets TMPDIR and XDG_RUNTIME_DIR inside the root (a fresh folder of the caller's TMPDIR, or
DIR). Once it has ended, every process of this user whose environment, command line, working folder or
open files name the root (what a test started and left: it inherits TMPDIR, or works in or names a folder
of the test's) and every file left in the root is named, ended or removed, and the check fails. Other
people's processes and other runs (other roots) are never touched. Orphans are adopted as they would be
without the check, since programs watch for that. The exit status is the command's, or 1 when it passed
and left something.
"""
import argparse
import os
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

# Processes of the run still ending when the command ends (a bus daemon told to stop by its launcher)
# have this long to end by themselves; those still there are left behind. Then SIGTERM, then SIGKILL.
SETTLE_SECONDS = 10
STOP_SECONDS = 5
COMMAND_LINE_WIDTH = 300


def names_root(pid, root):
    """Whether the process's environment, command line, working folder or open files name the root."""
    marks = (root.encode() + b"/", root.encode() + b"\0")
    for part in ("environ", "cmdline"):
        try:
            with open(f"/proc/{pid}/{part}", "rb") as text:
                contents = text.read() + b"\0"
        except OSError:
            continue
        if any(mark in contents for mark in marks):
            return True
    links = [f"/proc/{pid}/cwd"]
    try:
        links += [f"/proc/{pid}/fd/{fd}" for fd in os.listdir(f"/proc/{pid}/fd")]
    except OSError:
        pass
    for link in links:
        try:
            target = os.readlink(link)
        except OSError:
            continue
        if target == root or target.startswith(root + "/"):
            return True
    return False


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as status:
            return status.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except (OSError, IndexError):
        return False


def run_processes(root):
    """The processes of the run still alive, this one aside."""
    uid = os.getuid()
    found = set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            if os.stat(f"/proc/{entry}").st_uid != uid:
                continue
        except OSError:
            continue
        if names_root(int(entry), root) and alive(int(entry)):
            found.add(int(entry))
    return found


def describe(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as text:
            words = text.read().rstrip(b"\0").replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        words = ""
    return f"process {pid}: {words or '(no command line)'}"[:COMMAND_LINE_WIDTH]


def await_ends(root, seconds):
    """Waits until no process of the run is left, or `seconds` passed; those still there."""
    deadline = time.monotonic() + seconds
    while True:
        left = run_processes(root)
        remaining = deadline - time.monotonic()
        if not left or remaining <= 0:
            return left
        watched = select.poll()
        descriptors = []
        for pid in left:
            try:
                descriptors.append(os.pidfd_open(pid))
            except OSError:
                continue
            watched.register(descriptors[-1], select.POLLIN)
        # A process's end wakes the wait; what it leaves is found on the next look.
        watched.poll(remaining * 1000)
        for descriptor in descriptors:
            os.close(descriptor)


def end_processes(root, pids):
    for stop in (signal.SIGTERM, signal.SIGKILL):
        for pid in pids:
            for number in (stop, signal.SIGCONT):
                try:
                    os.kill(pid, number)
                except OSError:
                    pass
        pids = await_ends(root, STOP_SECONDS)
        if not pids:
            return


def files_left(root):
    """What is left in the root's folders (and beside them)."""
    found = []
    for place in sorted(os.listdir(root)):
        path = os.path.join(root, place)
        if place not in ("tmp", "runtime") or os.path.islink(path) or not os.path.isdir(path):
            found.append(place)
            continue
        found += [os.path.join(place, name) for name in sorted(os.listdir(path))]
    return found


def remove_tree(path):
    def writable_and_again(function, failed, _):
        os.chmod(os.path.dirname(failed), stat.S_IRWXU)
        if os.path.isdir(failed) and not os.path.islink(failed):
            os.chmod(failed, stat.S_IRWXU)
        function(failed)

    shutil.rmtree(path, onerror=writable_and_again)


def counted(number, one, more):
    return f"{number} {one if number == 1 else more}"


def run(command, root):
    environment = dict(os.environ)
    # Like /tmp: any user may make files there (tests start peers as other users), each keeps its own.
    os.chmod(root, 0o755)
    environment["TMPDIR"] = os.path.join(root, "tmp")
    os.makedirs(environment["TMPDIR"], exist_ok=True)
    os.chmod(environment["TMPDIR"], 0o1777)
    environment["XDG_RUNTIME_DIR"] = os.path.join(root, "runtime")
    os.makedirs(environment["XDG_RUNTIME_DIR"], exist_ok=True)
    os.chmod(environment["XDG_RUNTIME_DIR"], 0o700)
    child = subprocess.Popen(command, env=environment)
    # A stop for this process is one for the run: the command ends its tests as it does on a time-out.
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, lambda received, _: child.send_signal(received))
    status = child.wait()
    return status if status >= 0 else 128 - status


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", help="the run's root (made when missing; removed at the end)")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    arguments = parser.parse_args()
    command = arguments.command[1:] if arguments.command[:1] == ["--"] else arguments.command
    if not command:
        parser.error("no command to run")
    root = os.path.realpath(arguments.root or tempfile.mkdtemp(prefix="corvane-talvo-run-"))
    os.makedirs(root, exist_ok=True)
    status = run(command, root)

    processes = await_ends(root, SETTLE_SECONDS)
    named = [describe(pid) for pid in sorted(processes)]
    end_processes(root, processes)
    files = files_left(root)
    remove_tree(root)
    if not named and not files:
        return status
    print(f"leftover check: the run left {counted(len(named), 'process', 'processes')} and "
          f"{counted(len(files), 'file', 'files')} behind (ended and removed; tmp/ was its TMPDIR, "
          f"runtime/ its XDG_RUNTIME_DIR):")
    for line in named + files:
        print(f"  {line}")
    sys.stdout.flush()
    return status or 1


if __name__ == "__main__":
    sys.exit(main())
