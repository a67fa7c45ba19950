#!/usr/bin/env python3
"""The shape of the agent runtime bus: the largest header in app/, the member functions and data
members of AgentRuntimeBus and of the other classes declared under app/agent_runtime/bus/, its
largest headers, and the files including the bus header directly and through other headers.

Counts are those of tools/layers/sizes.py (approximate: no preprocessing)."""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "layers"))
import check_layers  # noqa: E402
import sizes  # noqa: E402
from source_tree import SourceTree  # noqa: E402

BUS_DIRECTORY = "app/agent_runtime/bus/"
BUS_CLASS = "AgentRuntimeBus"


def header_texts(tree, prefix):
    for path in sorted(tree.texts):
        if path.endswith(".hpp") and path.startswith(prefix):
            yield path, tree.texts[path]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))))
    parser.add_argument("--classes", type=int, default=10,
                        help="how many of the bus directory's largest classes to list")
    arguments = parser.parse_args()
    tree = SourceTree(arguments.root, ["app", "foundation", "platform"])
    includes = tree.quoted_includes()

    app_headers = [(text.count("\n"), path) for path, text in header_texts(tree, "app/")]
    lines, path = max(app_headers)
    print(f"largest header in app/: {path} ({lines} lines)")

    bus_headers = sorted(((text.count("\n"), path, text)
                          for path, text in header_texts(tree, BUS_DIRECTORY)), reverse=True)
    print("largest headers under " + BUS_DIRECTORY + ":")
    for lines, path, _ in bus_headers[:5]:
        print(f"  {lines:5}  {path}")

    found = [(functions + data, functions, data, name, path)
             for _, path, text in bus_headers for name, functions, data, _ in sizes.classes(text)]
    for total, functions, data, name, path in found:
        if name == BUS_CLASS:
            print(f"{BUS_CLASS}: {functions} member functions, {data} data members  ({path})")
    print(f"largest classes under {BUS_DIRECTORY} (member functions + data members):")
    for total, functions, data, name, path in sorted(found, reverse=True)[:arguments.classes]:
        print(f"  {total:5}  {name} ({functions} functions, {data} data members)  {path}")
    crowded = [(data, name) for _, _, data, name, _ in found if data > sizes.DATA_MEMBER_LIMIT]
    print(f"classes under {BUS_DIRECTORY} with more than {sizes.DATA_MEMBER_LIMIT} data members: "
          + (", ".join(f"{name} ({data})" for data, name in sorted(crowded, reverse=True)) or "none"))

    direct, reached = check_layers.including_closure(includes, check_layers.BUS_HEADER)
    outside = sorted(f for f in direct if not f.startswith(BUS_DIRECTORY))
    print(f"files including {check_layers.BUS_HEADER}: {len(direct)} directly "
          f"({len(outside)} outside {BUS_DIRECTORY}), {len(reached)} directly or through headers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
