#!/usr/bin/env python3
"""What doc_pages.py refuses of the pages and their links, on trees in temporary folders."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doc_pages  # noqa: E402

TARGET = """# Target

## Service and targeting (`service/`, `targeting/`)

## What it does not do yet

## Repeated

## Repeated

```
## Not a heading
```
"""


class DocPages(unittest.TestCase):
    def problems(self, files):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        files = {"README.md": "# Readme\n", "docs/target.md": TARGET, "app/x.hpp": "", **files}
        for relative, text in files.items():
            path = os.path.join(folder.name, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as file:
                file.write(text)
        return doc_pages.problems(folder.name)

    def test_links_reach_their_file_and_heading(self):
        cases = [
            ("a page", "[t](target.md)", None),
            ("a heading with code and punctuation", "[t](target.md#service-and-targeting-service-targeting)", None),
            ("a heading", "[t](target.md#what-it-does-not-do-yet)", None),
            ("the second of a repeated heading", "[t](target.md#repeated-1)", None),
            ("a file of the tree", "[x](../app/x.hpp)", None),
            ("a heading of its own page", "[o](#own)\n\n## Own", None),
            ("an address", "[w](https://example.org/a#b)", None),
            ("a link inside a code span", "`[t](gone.md)`", None),
            ("a missing page", "[g](gone.md)", "docs/page.md:1: the link to gone.md names no file of the tree"),
            ("a missing heading", "[t](target.md#gone)",
             "docs/page.md:1: the link to target.md#gone names no heading of docs/target.md"),
            ("a heading inside a code block", "[t](target.md#not-a-heading)",
             "docs/page.md:1: the link to target.md#not-a-heading names no heading of docs/target.md"),
        ]
        for name, text, problem in cases:
            with self.subTest(name):
                self.assertEqual(self.problems({"docs/page.md": text + "\n"}), [problem] if problem else [])

    def test_a_page_over_the_limit_is_refused_unless_generated(self):
        long_text = "# Long\n" + "x" * doc_pages.LIMIT_BYTES
        found = self.problems({"docs/long.md": long_text, "docs/benchmarks.md": long_text})
        self.assertEqual(len(found), 1)
        self.assertTrue(found[0].startswith(f"docs/long.md is {len(long_text)} bytes, over"), found[0])
        self.assertEqual(self.problems({"docs/within.md": "# Within\n" + "x" * (doc_pages.LIMIT_BYTES - 10)}), [])


if __name__ == "__main__":
    unittest.main()
