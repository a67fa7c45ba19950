#!/usr/bin/env python3
"""The figures of the tree's structure, for before and after a restructuring: its size, the layer check's
findings, and counts of the patterns the restructuring removes. Each count is a plain text search (no
preprocessing), defined next to its name below; run it on two checkouts to compare them.

  structure_figures.py [--root DIR]
"""

import argparse
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "layers"))
import check_layers  # noqa: E402

TEST_FOLDER_NAMES = ("testing", "gtk_tests", "desktop_tests", "page_tests", "bus_tests")

# (name, files it searches, pattern): each figure is the number of matches.
PATTERNS = [
    ("production files of app/computer_use naming an AgentRuntime* type",
     lambda path: path.startswith("app/computer_use/"), re.compile(r"\bAgentRuntime\w*"), "files"),
    ("records described by FOUNDATION_JSON_RECORD", lambda path: True,
     re.compile(r"^\s*FOUNDATION_JSON_RECORD\w*\(", re.MULTILINE), "matches"),
    ("hand-written fromJSON declarations in headers", lambda path: path.endswith(".hpp"),
     re.compile(r"^[^/\n]*\bfromJSON\s*\(", re.MULTILINE), "matches"),
    ("hand-written toJSON declarations in headers", lambda path: path.endswith(".hpp"),
     re.compile(r"^[^/\n]*\btoJSON\s*\(", re.MULTILINE), "matches"),
    ("jsonValue() members", lambda path: path.endswith(".hpp"),
     re.compile(r"\bjsonValue\s*\(\s*\)\s*const"), "matches"),
    ("static decode() members", lambda path: path.endswith(".hpp"),
     re.compile(r"\bstatic\b[^;{}()]*\bdecode\s*\("), "matches"),
    ("std::hash specialisations of *ID types", lambda path: path.endswith(".hpp"),
     re.compile(r"struct\s+(?:std::)?hash<\s*(?:\w+::)*\w*I[Dd]\s*>"), "matches"),
    ("reads of steady_clock::now()", lambda path: True, re.compile(r"steady_clock::now\s*\(\s*\)"), "matches"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))))
    root = parser.parse_args().root
    findings = check_layers.Findings(root)
    texts = findings.tree.texts
    production_paths = [path for path in texts if findings.production(path)]

    def lines(paths):
        return (sum(texts[path].count("\n") for path in paths),
                sum(1 for path in paths for line in texts[path].splitlines() if line.strip()))
    print("C++ lines (all, not blank): {} {} in {} files; production {} {} in {}".format(
        *lines(texts), len(texts), *lines(production_paths), len(production_paths)))
    violating = sum(len(examples) for _, examples in findings.include_violations.values())
    print(f"include violations: {len(findings.include_violations)} folder pairs, {violating} lines")
    print(f"link violations: {len(findings.link_violations)} folder pairs")
    print(f"angle-bracket includes of project files: {len(findings.angle_includes)}")
    print(f"folders the tier table does not know: {len(findings.unknown_folders)}")
    print(f"loops between groups: {len(findings.group_loops)}")
    print(f"loops between sub-folders of one group: {len(findings.sub_folder_loops)}")
    for name, current, limit, what in check_layers.size_rules(findings):
        over = [key for key, figure in current.items() if figure > limit]
        print(f"{name} over {limit} {what}: {len(over)} "
              f"({len([key for key in over if findings.production(key.split(' ')[0])])} production)")
    direct, reached = check_layers.including_closure(findings.includes, check_layers.BUS_HEADER)
    print(f"files including the bus header: {len(direct)} directly, {len(reached)} with those through headers")
    for name, takes, pattern, unit in PATTERNS:
        matching = [len(pattern.findall(texts[path])) for path in production_paths if takes(path)]
        figure = sum(1 for n in matching if n) if unit == "files" else sum(matching)
        print(f"{name}: {figure}")
    failure_headers = [path for path in production_paths if re.search(r"_(failure|error)s?\.hpp$", path)]
    print(f"production failure headers (*_failure.hpp, *_error.hpp): {len(failure_headers)}")
    folders = set()
    for path in texts:
        folders.update(name for name in path.split("/")[:-1] if name in TEST_FOLDER_NAMES)
    print(f"test folder names in use: {len(folders)} ({', '.join(sorted(folders))})")
    for document in ("README.md", "docs/architecture.md"):
        path = os.path.join(root, document)
        if os.path.exists(path):
            print(f"{document}: {os.path.getsize(path) // 1024} KB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
