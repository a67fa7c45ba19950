#!/usr/bin/env python3
"""The baseline of the accessibility tree benchmark: a whole window of one process read with pyatspi, the
way agents usually read a Linux desktop, with the attributes an inspection needs (role, name, value,
enabled and focused states, position, size, children).

  pyatspi_tree_walk.py PROCESS_ID WINDOW_TITLE

Runs in the benchmark's desktop session (its DISPLAY and session bus). Prints "ready" once the window is
found, then answers each "walk" line on standard input with "walked ELEMENTS MICROSECONDS", the time of
one whole walk; ends at the end of its input.
"""

import sys
import time

import pyatspi


def find_window(process_id, title):
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is None or application.get_process_id() != process_id:
            continue
        for window in application:
            if window is not None and window.name == title:
                return window
    return None


def value_of(element):
    try:
        return element.queryText().getText(0, -1)
    except NotImplementedError:
        pass
    try:
        return element.queryValue().currentValue
    except NotImplementedError:
        return None


def walk(window):
    count = 0
    queue = [window]
    while queue:
        element = queue.pop(0)
        element.getRole()
        element.getRoleName()
        element.name
        value_of(element)
        states = element.getState()
        states.contains(pyatspi.STATE_SENSITIVE)
        states.contains(pyatspi.STATE_FOCUSED)
        try:
            element.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        except NotImplementedError:
            pass
        count += 1
        queue.extend(child for child in element if child is not None)
    return count


def main():
    process_id = int(sys.argv[1])
    title = sys.argv[2]
    window = None
    for _ in range(100):
        window = find_window(process_id, title)
        if window is not None:
            break
        time.sleep(0.1)
    if window is None:
        print(f"no window {title!r} of process {process_id} in the accessibility tree", flush=True)
        return 1
    print("ready", flush=True)
    for line in sys.stdin:
        if line.strip() != "walk":
            continue
        # libatspi keeps what it read; each walk asks the target afresh, as ours does.
        window.clear_cache()
        start = time.perf_counter()
        count = walk(window)
        elapsed = (time.perf_counter() - start) * 1e6
        print(f"walked {count} {elapsed:.0f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
