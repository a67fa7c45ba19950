#!/usr/bin/env python3
"""Checks the pages under docs/ and README.md: each page is orientation, so at most 40 KiB (the generated
pages excepted: what they hold is what their generators make), and every link between the pages reaches
a file of the tree and, when it names one, a heading of the page it points into.

  doc_pages.py [--root DIR]    fail on a page over the limit or a link that leads nowhere
"""

import argparse
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree

LIMIT_BYTES = 40 * 1024
# Made by tools/docs/benchmark_page.py and tools/docs/platform_names.py.
GENERATED = {"docs/benchmarks.md", "docs/platform-names.md"}
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
CODE_SPAN = re.compile(r"`[^`]*`")


def heading_anchors(text):
    """The anchors a Markdown renderer gives the headings of a page (lower case, punctuation dropped,
    spaces as hyphens, a repeated heading numbered)."""
    anchors, seen, fenced = set(), {}, False
    for line in text.splitlines():
        if line.startswith("```"):
            fenced = not fenced
        if fenced or not re.match(r"^#{1,6} ", line):
            continue
        title = line.lstrip("#").strip().lower()
        slug = re.sub(r"[^\w\- ]", "", title).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        anchors.add(slug if count == 0 else f"{slug}-{count}")
    return anchors


def pages(root):
    yield "README.md"
    for directory, subdirectories, files in os.walk(os.path.join(root, "docs")):
        subdirectories.sort()
        for name in sorted(files):
            if name.endswith(".md"):
                yield os.path.relpath(os.path.join(directory, name), root)


def problems(root):
    found, texts = [], {}

    def text_of(page):
        if page not in texts:
            with open(os.path.join(root, page), encoding="utf-8") as file:
                texts[page] = file.read()
        return texts[page]

    for page in pages(root):
        text = text_of(page)
        size = len(text.encode("utf-8"))
        if size > LIMIT_BYTES and page not in GENERATED:
            found.append(f"{page} is {size} bytes, over {LIMIT_BYTES}: keep the page to what the area is for, how "
                         "data flows and where to change what; move one type's detail to its header")
        for number, line in enumerate(text.splitlines(), 1):
            for target in LINK.findall(CODE_SPAN.sub("", line)):
                if re.match(r"^[a-z]+:", target):
                    continue
                path, _, anchor = target.partition("#")
                linked = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                if not os.path.exists(os.path.join(root, linked)):
                    found.append(f"{page}:{number}: the link to {target} names no file of the tree")
                elif anchor and linked.endswith(".md") and anchor not in heading_anchors(text_of(linked)):
                    found.append(f"{page}:{number}: the link to {target} names no heading of {linked}")
    return found


def main():
    parser = argparse.ArgumentParser(prog="doc_pages", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    arguments = parser.parse_args()
    found = problems(arguments.root)
    for problem in found:
        print(f"doc_pages: {problem}", file=sys.stderr)
    if not found:
        print("doc_pages: every page is within its size and every link reaches its page and heading")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
