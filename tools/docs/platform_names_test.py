#!/usr/bin/env python3
"""What platform_names.py counts as a platform name of the production sources, and what it makes of
them and of the mechanisms table, on trees in temporary folders."""

import contextlib
import io
import os
import sys
import tempfile
import unittest
import unittest.mock

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import platform_names as names  # noqa: E402

PAGE = """# Platform names

Words before the table.

| names | folder | the Linux mechanism |
|---|---|---|
| `MacOSGone` | `app/gone` | what it was |

## After

Words after the table.
"""


class PlatformNames(unittest.TestCase):
    def tree(self, files, mechanisms, page=PAGE):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        files = {names.PAGE: page, names.MECHANISMS: "# folder, mechanism\n" + mechanisms, **files}
        for relative, text in files.items():
            path = os.path.join(folder.name, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as file:
                file.write(text)
        return folder.name

    def run_script(self, root, *options):
        errors = io.StringIO()
        with unittest.mock.patch.object(sys, "argv", ["platform_names.py", "--root", root, *options]), \
                contextlib.redirect_stderr(errors), contextlib.redirect_stdout(io.StringIO()):
            return names.main(), errors.getvalue()

    def test_only_production_definitions_count(self):
        root = self.tree({
            "app/x/window_reader.hpp": "class MacOSWindowReader {\n};\nclass MacOSForwardOnly;\n"
                                       "using AXWindowSize = int;\nstruct CGRecord final : Base {};\n"
                                       "class PlainName {};\n  class MacOSIndented {};\n",
            "app/x/window_reader_test.cpp": "class MacOSTestOnly {};\n",
            "app/x/testing/fixture.hpp": "class MacOSFixture {};\n",
            "app/x/gtk_tests/view.hpp": "class NSViewOfATest {};\n",
            "stand_ins/target/main.cpp": "class MacOSStandIn {};\n",
            "platform/y/source.cpp": "enum class SkyLightPhase { stable };\nclass NSWorkspaceSource {};\n",
        }, "")
        self.assertEqual(names.declared_names(root), {
            "app/x": ["AXWindowSize", "CGRecord", "MacOSWindowReader"],
            "platform/y": ["NSWorkspaceSource", "SkyLightPhase"],
        })

    def test_the_check_rejects_a_table_the_tree_no_longer_makes_and_writing_makes_it_current(self):
        root = self.tree({"app/x/reader.hpp": "class MacOSReader {};\n"}, "app/x\tAT-SPI 2 reads\n")
        status, errors = self.run_script(root, "--check")
        self.assertEqual(status, 1)
        self.assertIn("run `python3 tools/docs/platform_names.py`", errors)
        self.assertEqual(self.run_script(root), (0, ""))
        with open(os.path.join(root, names.PAGE), encoding="utf-8") as file:
            page = file.read()
        self.assertEqual(page, PAGE.replace("| `MacOSGone` | `app/gone` | what it was |",
                                            "| `MacOSReader` | `app/x` | AT-SPI 2 reads |"))
        self.assertEqual(self.run_script(root, "--check")[0], 0)

    def test_what_it_cannot_place_is_refused_with_the_fix(self):
        cases = [
            ("a folder without its mechanism", {"app/x/a.hpp": "class MacOSA {};\n"}, "", PAGE,
             "app/x declares MacOSA: give it its Linux mechanism in docs/platform-mechanisms.tsv"),
            ("a mechanism of a folder without names", {"app/x/a.hpp": "class MacOSA {};\n"},
             "app/x\tsomething\napp/old\tsomething else\n", PAGE,
             "docs/platform-mechanisms.tsv names app/old, which declares no platform name: remove its line"),
            ("a mechanism line without its tab", {}, "app/x something\n", PAGE,
             "docs/platform-mechanisms.tsv:2: write `folder<TAB>mechanism`"),
            ("a page without the section", {"app/x/a.hpp": "class MacOSA {};\n"}, "app/x\tsomething\n",
             "# The Linux platform\n", 'has no "# Platform names" section'),
        ]
        for name, files, mechanisms, page, message in cases:
            with self.subTest(name), self.assertRaises(SystemExit) as refusal:
                self.run_script(self.tree(files, mechanisms, page), "--check")
            self.assertIn(message, str(refusal.exception))


if __name__ == "__main__":
    unittest.main()
