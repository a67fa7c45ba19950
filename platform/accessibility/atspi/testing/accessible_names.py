#!/usr/bin/env python3
"""Prints, as one JSON object a line, every accessible of process PID as a screen reader walks it: its
"role", "name" and "depth" (0 the application, 1 its windows, ...), in the order of the walk, so that
each line's parent is the line of one depth less above it. Hidden accessibles are not in the tree.

Usage: accessible_names.py PID
Exits 1 when the process shows no application on the accessibility bus.
"""
import json
import sys

import pyatspi


def walk(node, depth, lines):
    if node is None or depth > 80:
        return
    try:
        role, name, count = node.getRoleName(), node.name, node.childCount
    except Exception:
        return
    lines.append({"role": role, "name": name, "depth": depth})
    for index in range(count):
        # A child that went as it was read (a recycled list row) leaves its siblings to be read.
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        walk(child, depth + 1, lines)


def main():
    pid = int(sys.argv[1])
    lines = []
    for application in pyatspi.Registry.getDesktop(0):
        try:
            if application is not None and application.get_process_id() == pid:
                walk(application, 0, lines)
                # One application a process: the others, which may not answer at all, are not asked.
                break
        except Exception:
            continue
    for line in lines:
        print(json.dumps(line, sort_keys=True))
    return 0 if lines else 1


sys.exit(main())
