#!/usr/bin/env python3
"""What compiling costs, read from a configured build folder's compile_commands.json.

  compile_cost.py header [--build DIR] [--header PATH]
      the preprocessed lines of a unit that includes only the header (the bus header by default), with
      the flags of the target that holds it and without the precompiled standard headers
  compile_cost.py cold [--build DIR] --target NAME [--target NAME...]
      the CPU seconds (user + system) of compiling every unit of each target with no cache (the build's
      precompiled headers, which must be built), the targets' sum, and the clean
      build's compile CPU estimated from it: the targets' seconds per unit times the units of the tree
      (an estimate: units differ in cost; links are left out)
"""

import argparse
import json
import os
import resource
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUS_HEADER = "app/agent_runtime/bus/agent_runtime_bus.hpp"


def commands(build):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as file:
        return json.load(file)


def arguments_of(entry, output, precompiled_headers):
    """The entry's compiler arguments writing to output, with or without the precompiled header."""
    words = shlex.split(entry["command"])
    kept, skip = [], False
    for word, following in zip(words, words[1:] + [""]):
        if skip:
            skip = False
            continue
        if not precompiled_headers and word == "-include" and following.endswith("cmake_pch.hxx"):
            skip = True
            continue
        if word == "-o":
            kept += ["-o", output]
            skip = True
            continue
        if precompiled_headers or word not in ("-Winvalid-pch", "-fpch-preprocess"):
            kept.append(word)
    return kept


def target_entries(entries, target):
    return [entry for entry in entries if f"/{target}.dir/" in entry["command"]]


def header_cost(build, header):
    target = "_".join(header.split("/")[1:-1])  # app/agent_runtime/bus/x.hpp -> agent_runtime_bus
    entries = target_entries(commands(build), target) or commands(build)
    with tempfile.TemporaryDirectory() as scratch:
        unit = os.path.join(scratch, "only_the_header.cpp")
        with open(unit, "w", encoding="utf-8") as file:
            file.write(f'#include "{header}"\n')
        words = arguments_of(entries[0], os.path.join(scratch, "out.ii"), precompiled_headers=False)
        words = [unit if word == entries[0]["file"] else word for word in words] + ["-E"]
        subprocess.run(words, check=True, cwd=entries[0]["directory"])
        with open(os.path.join(scratch, "out.ii"), encoding="utf-8", errors="replace") as file:
            lines = sum(1 for _ in file)
    print(f"{header}: {lines} preprocessed lines (flags of {target})")


def cold_seconds(entries, target):
    """The CPU seconds of compiling the target's units with no cache, and how many units it has."""
    mine = target_entries(entries, target)
    if not mine:
        sys.exit(f"compile_cost: no compile command of target {target} in compile_commands.json")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with tempfile.TemporaryDirectory() as scratch:
        for number, entry in enumerate(mine):
            words = arguments_of(entry, os.path.join(scratch, f"{number}.o"), precompiled_headers=True)
            subprocess.run(words, check=True, cwd=entry["directory"])
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime), len(mine)


def cold_cost(build, targets):
    entries = commands(build)
    seconds, units = 0.0, 0
    for target in targets:
        target_seconds, target_units = cold_seconds(entries, target)
        print(f"{target}: {target_seconds:.1f} CPU s for {target_units} units ({target_seconds / target_units:.1f} s a unit)")
        seconds, units = seconds + target_seconds, units + target_units
    if len(targets) > 1:
        print(f"{len(targets)} targets: {seconds:.1f} CPU s for {units} units")
    print(f"clean build compile estimate: {seconds / units * len(entries):.0f} CPU s for the tree's {len(entries)} units")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=["header", "cold"])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "debug"))
    parser.add_argument("--header", default=BUS_HEADER)
    parser.add_argument("--target", action="append")
    arguments = parser.parse_args()
    if arguments.what == "header":
        header_cost(arguments.build, arguments.header)
    elif not arguments.target:
        parser.error("cold needs --target")
    else:
        cold_cost(arguments.build, arguments.target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
