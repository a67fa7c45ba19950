#!/usr/bin/env python3
"""Checks that coroutines nobody awaits start through foundation::spawnTask (foundation/concurrency/
spawned_task.hpp), which reports what escapes them, and never with Asio's `detached`, which drops it.

  check_spawns.py [--root DIR]        check; fails on any use of `detached`
  check_spawns.py --list              print every use with its line

A use is the completion token `asio::detached` (alone or inside `bind_cancellation_slot`), its type, a
using-declaration of it, or a completion handler that ignores the exception (`[](std::exception_ptr) {}`),
in code (comments and string literals do not count).
"""

import argparse
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "layers"))
from layer_table import LayerTable  # noqa: E402
from source_tree import SOURCE_SUFFIXES, code_only, walk  # noqa: E402  (the same files the layer check reads)

DETACHED = re.compile(r"\basio::detached(_t)?\b"
                      r"|\[\]\s*\(\s*(const\s+)?std::exception_ptr\s*&?\s*\w*\s*\)\s*\{\s*\}")


def uses(root):
    """{file: [line numbers]} of every use of `detached` in code."""
    found = {}
    tops = LayerTable.read(root).scanned_tops()
    for path in walk(root, tops, lambda name: name.endswith(SOURCE_SUFFIXES)):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as file:
            text = code_only(file.read())
        lines = [text.count("\n", 0, match.start()) + 1 for match in DETACHED.finditer(text)
                 if not text[text.rfind("\n", 0, match.start()) + 1:match.start()].lstrip().startswith("#")]
        if lines:
            found[path] = lines
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))))
    parser.add_argument("--list", action="store_true")
    arguments = parser.parse_args()

    found = uses(arguments.root)
    if arguments.list:
        for path, lines in sorted(found.items()):
            for line in lines:
                print(f"{path}:{line}")
        return 0
    for path, lines in sorted(found.items()):
        where = ", ".join(str(line) for line in lines)
        print(f"check_spawns: {path} uses asio::detached (lines {where}); start the coroutine with "
              f"foundation::spawnTask (foundation/concurrency/spawned_task.hpp), which reports what escapes it")
    if found:
        return 1
    print("check_spawns: no detached spawn")
    return 0


if __name__ == "__main__":
    sys.exit(main())
