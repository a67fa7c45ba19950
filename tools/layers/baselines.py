"""Shrink-only baselines: what the tree held when a rule came in, which may only ever get smaller.

A baseline file has comment lines (`#`) and one entry a line, sorted. Pair baselines list keys (a
violation's `from -> to`, a loop's `a <-> b`); a size baseline lists `figure key`, the figure a header or
class had: it may go down, never up, and the entry goes once the figure is within the limit.
"""

import os

FOLDER = "tools/layers/baseline"


def path_of(name):
    return f"{FOLDER}/{name}.txt"


def read(root, name):
    """(comment lines, entries) of a baseline; none when the file is missing."""
    path = os.path.join(root, path_of(name))
    if not os.path.exists(path):
        return [], []
    with open(path, encoding="utf-8") as file:
        lines = [line.rstrip("\n") for line in file]
    return ([line for line in lines if line.startswith("#")],
            [line.strip() for line in lines if line.strip() and not line.startswith("#")])


def write(root, name, comments, entries):
    with open(os.path.join(root, path_of(name)), "w", encoding="utf-8") as file:
        file.write("\n".join(comments + sorted(entries)) + "\n")


def unsorted_problem(name, entries):
    if entries != sorted(set(entries)):
        return f"{path_of(name)} must be sorted and without repeated lines"
    return None


def compare_pairs(name, entries, current):
    """Messages for the keys of current ({key: message}) the baseline lacks, and for stale entries."""
    messages = [current[key] for key in sorted(current) if key not in entries]
    messages += [f"{path_of(name)} lists `{key}`, which no longer occurs: remove the line "
                 f"(check_layers.py --prune-baseline)" for key in entries if key not in current]
    return messages


def size_entries(entries):
    """{key: figure} of a size baseline's `figure key` lines."""
    parsed = {}
    for entry in entries:
        figure, _, key = entry.partition(" ")
        parsed[key] = int(figure) if figure.isdigit() else -1
    return parsed


def compare_sizes(name, entries, current, limit, what):
    """Messages for figures over the limit: new ones, grown ones, and entries that are lower or gone."""
    listed = size_entries(entries)
    messages = []
    for key, figure in sorted(current.items()):
        if figure <= limit:
            continue
        if key not in listed:
            messages.append(f"{key}: {figure} {what}, over the limit of {limit}")
        elif figure > listed[key]:
            messages.append(f"{key}: {figure} {what}, more than the {listed[key]} {path_of(name)} allows")
    for key, figure in sorted(listed.items()):
        now = current.get(key, 0)
        if now < figure:
            messages.append(f"{path_of(name)} allows {key} {figure} {what}, it has {now} now: lower the "
                            f"figure (check_layers.py --prune-baseline)")
    return messages


def pruned_sizes(entries, current, limit):
    listed = size_entries(entries)
    return [f"{min(figure, current[key])} {key}" for key, figure in listed.items()
            if current.get(key, 0) > limit]
