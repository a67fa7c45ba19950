#!/usr/bin/env python3
"""Records which of the application's functions a launch runs, up to the idle home window with the agent
runtime ready, and writes their names for the release link to place side by side
(app/shell/application/launch_function_order.txt). Run it under a display and a session bus, on a
release build:

  dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \\
      python3 app/shell/launch_figures/record_launch_function_order.py build/release

Each function gets a one-time breakpoint in gdb; gdb slows down past a few thousand breakpoints, so the
functions are split into groups and the application is launched once for each group. Every launch is
the second in its user folders, as the launch figures measure it.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PROGRAM = "package/Corvane Talvo/Contents/MacOS/corvane-talvo"
READY = "agent runtime ready"
IDLE_SECONDS = 6  # the idle figures are read 3 s after ready
LAUNCH_LIMIT_SECONDS = 240


def functions_of(program):
    """Each text symbol's address and its names: any of them orders its section, but one may be missing
    from the next build (a constructor's complete-object alias, `main` beside a local name)."""
    listing = subprocess.run(["nm", "--defined-only", program], capture_output=True, text=True, check=True).stdout
    functions = {}
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "tTwW":
            functions.setdefault(int(fields[0], 16), []).append(fields[2])
    return functions


def trace_in_gdb():
    """Inside gdb: starts the program, breaks once at every function of the group and writes each name hit."""
    import gdb

    program, group, groups, hits_file = (os.environ[name] for name in
                                         ("TRACE_PROGRAM", "TRACE_GROUP", "TRACE_GROUPS", "TRACE_HITS"))
    for setting in ("pagination off", "confirm off", "detach-on-fork on", "follow-fork-mode parent",
                    "breakpoint always-inserted on"):
        gdb.execute("set " + setting)
    for name in ("SIGPIPE", "SIGCHLD", "SIGUSR1", "SIGUSR2", "SIGINT", "SIGTERM", "SIG34", "SIG35"):
        gdb.execute(f"handle {name} nostop noprint pass")
    gdb.execute("starti")
    process = gdb.selected_inferior().pid
    with open(hits_file + ".pid", "w") as pid_file:
        pid_file.write(str(process))
    with open(f"/proc/{process}/maps") as maps:
        base = next(int(line.split("-")[0], 16) for line in maps
                    if line.rstrip().endswith(os.path.basename(program)) and int(line.split()[2], 16) == 0)
    functions = functions_of(program)
    for address in sorted(functions)[int(group)::int(groups)]:
        gdb.Breakpoint(f"*{base + address:#x}", internal=True, temporary=True)
    with open(hits_file, "w") as hits:
        while True:
            try:
                gdb.execute("continue", to_string=True)
                names = functions.get(int(gdb.parse_and_eval("$pc")) - base, [])
            except gdb.error:
                break  # the program ended
            hits.writelines(name + "\n" for name in names)
            hits.flush()


def wait_for_line(log_path, text, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        with open(log_path, errors="replace") as log:
            if text in log.read():
                return True
        time.sleep(0.5)
    return False


def launch_group(program, group, groups, folder):
    environment = dict(os.environ, GDK_BACKEND="x11", LANG="C.UTF-8",
                       CORVANE_TALVO_SERVICE_BASE_URL="http://127.0.0.1:9")
    for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
        environment[name] = os.path.join(folder, name)
    first_log = os.path.join(folder, "first.log")
    with open(first_log, "w") as log:
        first = subprocess.Popen([program], env=environment, stderr=log, stdout=subprocess.DEVNULL)
    if not wait_for_line(first_log, READY, LAUNCH_LIMIT_SECONDS):
        first.kill()
        first.wait()
        sys.exit(f"the first launch of {program} never became ready; see {first_log}")
    first.send_signal(signal.SIGTERM)
    first.wait()

    hits = os.path.join(folder, "hits")
    traced_log = os.path.join(folder, "traced.log")
    environment.update(TRACE_PROGRAM=program, TRACE_GROUP=str(group), TRACE_GROUPS=str(groups), TRACE_HITS=hits)
    with open(traced_log, "w") as log:
        tracer = subprocess.Popen(["gdb", "-q", "-batch", "-x", os.path.abspath(__file__), program], env=environment,
                                  stderr=log, stdout=subprocess.DEVNULL)
    ready = wait_for_line(traced_log, READY, LAUNCH_LIMIT_SECONDS)
    if ready:
        time.sleep(IDLE_SECONDS)
    # Killed, not terminated: the exit's own functions are no part of the idle application.
    if os.path.exists(hits + ".pid"):
        with open(hits + ".pid") as pid_file:
            os.kill(int(pid_file.read()), signal.SIGKILL)
    tracer.wait()
    if not ready:
        sys.exit(f"the traced launch of {program} never became ready; see {traced_log}")
    with open(hits) as names:
        return {name.strip() for name in names if name.strip()}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", help="the release build folder")
    parser.add_argument("--output", default=os.path.join(os.path.dirname(__file__), "..", "application",
                                                          "launch_function_order.txt"))
    parser.add_argument("--groups", type=int, default=10, help="launches, each with a share of the breakpoints")
    arguments = parser.parse_args()
    if not shutil.which("gdb"):
        sys.exit("needs gdb (./dev deps installs it)")
    program = os.path.abspath(os.path.join(arguments.build, PROGRAM))
    if not os.path.exists(program):
        sys.exit(f"no packaged program at {program}: build corvane_talvo_package first")
    names = set()
    for group in range(arguments.groups):
        with tempfile.TemporaryDirectory(prefix="corvane-talvo-launch-order-") as folder:
            found = launch_group(program, group, arguments.groups, folder)
        print(f"group {group + 1} of {arguments.groups}: {len(found)} functions run", file=sys.stderr)
        names |= found
    with open(arguments.output, "w") as output:
        output.writelines(name + "\n" for name in sorted(names))
    print(f"{len(names)} functions written to {os.path.normpath(arguments.output)}", file=sys.stderr)


if __name__ == "__main__":
    try:
        import gdb  # noqa: F401  (present only inside gdb, which runs this file for each launch)
    except ImportError:
        main()
    else:
        trace_in_gdb()
