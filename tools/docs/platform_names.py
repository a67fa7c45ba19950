#!/usr/bin/env python3
"""Writes the table of docs/platform-names.md: every type of the production sources
whose name starts with a platform word of the design (MacOS, SkyLight, CG, AX, NS), by the folder that
declares it, with the Linux mechanism docs/platform-mechanisms.tsv gives that folder.

  platform_names.py [--root DIR]            rewrite the table
  platform_names.py [--root DIR] --check    fail when the table is not what the tree and the mechanisms make

A folder that declares such a name needs its line in the mechanisms table (`folder<TAB>mechanism`, read
from the folder's code); a line for a folder that declares none is refused.
"""

import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generated_page  # noqa: E402

PAGE = "docs/platform-names.md"
MECHANISMS = "docs/platform-mechanisms.tsv"
HEADING = "# Platform names"
TABLE_HEAD = "| names | folder | the Linux mechanism |\n|---|---|---|\n"
# A definition or an alias, not a forward declaration (`class X;`).
DECLARATION = re.compile(r"^(?:class|struct|enum class|enum|using) +((?:MacOS|SkyLight|CG|AX|NS)[A-Z]\w*)\b(?!\s*;)",
                         re.MULTILINE)
# Folders of no production code, and the names of test folders and test files.
NOT_PRODUCTION = {".git", "build", "stand_ins", "tests", "bench", "fuzz", "tools", "conversation_page", "docs",
                  "node_modules"}
TEST_FOLDERS = {"testing", "tests", "gtk_tests", "desktop_tests", "page_tests", "bus_tests", "launch_figures"}
TEST_FILE = re.compile(r"(_test\.cpp|_figures\.cpp|_fixture\.hpp|_test\w*\.hpp)$")


def declared_names(root):
    """{folder: sorted names} of the production sources below root."""
    names = {}
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        parts = [] if relative == "." else relative.split(os.sep)
        if (parts and parts[0] in NOT_PRODUCTION) or TEST_FOLDERS.intersection(parts):
            subfolders[:] = []
            continue
        for name in files:
            if not name.endswith((".hpp", ".cpp", ".h")) or TEST_FILE.search(name):
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as file:
                found = DECLARATION.findall(file.read())
            if found:
                names.setdefault("/".join(parts), set()).update(found)
    return {folder: sorted(found) for folder, found in names.items()}


def read_mechanisms(root):
    mechanisms = {}
    with open(os.path.join(root, MECHANISMS), encoding="utf-8") as file:
        for number, line in enumerate(file, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 2:
                raise SystemExit(f"platform_names: {MECHANISMS}:{number}: write `folder<TAB>mechanism`")
            mechanisms[fields[0]] = fields[1]
    return mechanisms


def table(root):
    names = declared_names(root)
    mechanisms = read_mechanisms(root)
    problems = [f"{folder} declares {', '.join(found)}: give it its Linux mechanism in {MECHANISMS}"
                for folder, found in sorted(names.items()) if folder not in mechanisms]
    problems += [f"{MECHANISMS} names {folder}, which declares no platform name: remove its line"
                 for folder in sorted(mechanisms) if folder not in names]
    if problems:
        raise SystemExit("platform_names: " + "\nplatform_names: ".join(problems))
    rows = "".join(f"| {', '.join(f'`{name}`' for name in names[folder])} | `{folder}` | {mechanisms[folder]} |\n"
                   for folder in sorted(names))
    return TABLE_HEAD + rows


def page_with(text, new_table):
    """The page with the table of its platform names section replaced."""
    begin = text.find(HEADING + "\n")
    start = text.find(TABLE_HEAD, begin)
    if begin < 0 or start < 0:
        raise SystemExit(f"platform_names: {PAGE} has no \"{HEADING}\" section with its table")
    end = text.find("\n\n", start)
    end = len(text) if end < 0 else end + 1
    return text[:start] + new_table + text[end:]


def main():
    return generated_page.run("platform_names", __doc__, PAGE, lambda root, current: page_with(current, table(root)),
                              f"the sources and {MECHANISMS}")


if __name__ == "__main__":
    sys.exit(main())
