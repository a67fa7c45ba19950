#!/usr/bin/env python3
"""Checks that every program the code, the tests and the scripts start by a fixed path or name comes
from a Debian package `./dev deps` installs, so a fresh machine runs `./dev test` and `./dev run` with
nothing installed by hand.

  check_programs.py [--root DIR]      check; fails naming each program that programs.tsv does not know,
                                      each whose package ./dev does not install, and each table line
                                      that nothing starts any more
  check_programs.py --list            print every start found, with its file and line

programs.tsv (beside this script) gives each program's package; a package every Debian system has is
marked `base` and need not be in ./dev. See program_starts.py for what counts as a start.
"""

import argparse
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_starts import starts  # noqa: E402

TABLE = "tools/programs/programs.tsv"
TREE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def read_table(root):
    """{program: (package, on the base system)}"""
    table = {}
    with open(os.path.join(root, TABLE), encoding="utf-8") as file:
        for number, line in enumerate(file, 1):
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) not in (2, 3) or (len(fields) == 3 and fields[2] != "base"):
                raise SystemExit(f"check_programs: {TABLE}:{number}: write `program<TAB>package`, "
                                 f"or `program<TAB>package<TAB>base` for a package of the base system")
            table[fields[0]] = (fields[1], len(fields) == 3)
    return table


def deps_packages(root):
    """The packages of the `packages=( ... )` list in ./dev."""
    with open(os.path.join(root, "dev"), encoding="utf-8") as file:
        match = re.search(r"^packages=\((.*?)^\)", file.read(), re.DOTALL | re.MULTILINE)
    if not match:
        raise SystemExit("check_programs: ./dev has no `packages=(` ... `)` list")
    return {word for line in match.group(1).splitlines() for word in line.split("#", 1)[0].split()}


def problems(root):
    table = read_table(root)
    packages = deps_packages(root)
    found = starts(root, set(table))
    messages = []
    first = {}
    for start in sorted(found, key=lambda start: (start.program, start.path, start.line)):
        first.setdefault(start.program, start)
    for program, start in sorted(first.items()):
        where = f"{start.path}:{start.line}"
        if program not in table:
            messages.append(
                f"{where} starts `{program}`, which {TABLE} does not know: find its Debian package "
                f"(`dpkg -S \"$(command -v {program})\"` where it is installed, or `apt-file search bin/{program}`), "
                f"add the line `{program}<TAB><package>` to {TABLE} and the package to the packages list in ./dev; "
                f"if it is no program (test data, say), keep it out of the calls and command lines that start "
                f"programs")
            continue
        package, base = table[program]
        if not base and package not in packages:
            messages.append(
                f"{where} starts `{program}` of the Debian package {package}, which ./dev does not install: add "
                f"{package} to the packages list in ./dev, with a comment saying what needs it, so a fresh "
                f"machine has it")
    for program in sorted(set(table) - set(first)):
        messages.append(f"{TABLE} lists `{program}`, which nothing in the tree starts any more: remove its line")
    return messages


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=TREE, help="the source tree (default: the one holding this script)")
    parser.add_argument("--list", action="store_true", help="print every start found")
    arguments = parser.parse_args()
    if arguments.list:
        for start in sorted(starts(arguments.root, set(read_table(arguments.root)))):
            print(f"{start.program}\t{start.path}:{start.line}\t{'start' if start.sure else 'mention'}")
        return 0
    messages = problems(arguments.root)
    for message in messages:
        print(f"check_programs: {message}")
    if messages:
        return 1
    print("check_programs: every program started comes from a package ./dev deps installs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
