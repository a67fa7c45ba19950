#!/usr/bin/env python3
"""Prints, as one JSON object a line, what assistive technology reads of the accessibles of process PID
whose role is ROLE (and whose name is NAME, when given): name, role, states, the text of its Text
interface, the current value of its Value interface, the names of its selected children, and its extents
in its window (GTK 4 gives no others under X11). The front-door tests read an application's end state
with it.

Usage: accessible_facts.py PID ROLE [NAME]   (ROLE as pyatspi names it, e.g. "text", "push button")
Exits 1 when the process shows no such accessible.
"""
import json
import sys

import pyatspi


def facts(node):
    states = node.getState()
    described = {
        "name": node.name,
        "role": node.getRoleName(),
        "states": sorted(pyatspi.stateToString(state) for state in states.getStates()),
    }
    try:
        text = node.queryText()
        described["text"] = text.getText(0, text.characterCount)
    except NotImplementedError:
        pass
    try:
        described["value"] = node.queryValue().currentValue
    except NotImplementedError:
        pass
    try:
        selection = node.querySelection()
        described["selected"] = [selection.getSelectedChild(index).name for index in range(selection.nSelectedChildren)]
    except NotImplementedError:
        pass
    try:
        extents = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        described["extents"] = [extents.x, extents.y, extents.width, extents.height]
    except NotImplementedError:
        pass
    return described


def matches(node, role, name, depth, found):
    if node is None or depth > 60:
        return
    try:
        if node.getRoleName() == role and (name is None or node.name == name):
            found.append(facts(node))
        for index in range(node.childCount):
            matches(node.getChildAtIndex(index), role, name, depth + 1, found)
    except Exception:
        return


def main():
    pid, role = int(sys.argv[1]), sys.argv[2]
    name = sys.argv[3] if len(sys.argv) > 3 else None
    found = []
    for application in pyatspi.Registry.getDesktop(0):
        try:
            if application is not None and application.get_process_id() == pid:
                matches(application, role, name, 0, found)
        except Exception:
            continue
    for described in found:
        print(json.dumps(described, sort_keys=True))
    return 0 if found else 1


sys.exit(main())
