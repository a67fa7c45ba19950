#!/usr/bin/env python3
"""Prints the centre "X Y" of the first sensitive accessible of process PID whose role and name match,
in its window's coordinates (GTK 4 gives no others under X11: the caller adds the window's origin).

Usage: accessible_centre.py PID ROLE NAME   (ROLE as pyatspi names it, e.g. "push button"; NAME exact)
Exits 1 when none shows. The tests click there as a person would.
"""
import sys

import pyatspi


def find(node, role, name, depth=0):
    if node is None or depth > 60:
        return None
    try:
        # GTK 4.8 states "showing" of windows only, never of the controls in them (any application's
        # alike), so a sensitive control is taken whatever that state says.
        states = node.getState()
        if node.getRoleName() == role and node.name == name and states.contains(pyatspi.STATE_SENSITIVE):
            return node
        for index in range(node.childCount):
            found = find(node.getChildAtIndex(index), role, name, depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def showing_of_role(node, role, found, depth=0):
    if node is None or depth > 60:
        return
    try:
        if node.getRoleName() == role and node.getState().contains(pyatspi.STATE_SHOWING):
            found.append(node.name)
        for index in range(node.childCount):
            showing_of_role(node.getChildAtIndex(index), role, found, depth + 1)
    except Exception:
        return


def main():
    pid, role, name = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    for application in pyatspi.Registry.getDesktop(0):
        if application is None:
            continue
        try:
            if application.get_process_id() != pid:
                continue
        except Exception:
            continue
        found = find(application, role, name)
        if found is not None:
            extents = found.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            print(extents.x + extents.width // 2, extents.y + extents.height // 2)
            return 0
        names = []
        showing_of_role(application, role, names)
        lines = []

        def outline(node, depth):
            if node is None or depth > 14 or len(lines) > 240:
                return
            try:
                lines.append("%s%s %r%s" % ("  " * depth, node.getRoleName(), node.name,
                                            "" if node.getState().contains(pyatspi.STATE_SHOWING) else " (not showing)"))
                for child in node:
                    outline(child, depth + 1)
            except Exception:
                return

        for window in application:
            outline(window, 0)
        print("none named %r among the showing %s: %s\n%s" % (name, role, names, "\n".join(lines)), file=sys.stderr)
    return 1


sys.exit(main())
