#!/usr/bin/env python3
"""The include-rule check on small trees written to a temporary folder: a shared library of libs/ that
declares its users, and one source file that includes it."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import read_includes, read_libraries, violations  # noqa: E402

LIBRARY = {
    "libs/wire/CMakeLists.txt": "ct_directory(wire)\nct_library_users(app/computer_use workers libs/host)\n",
    "libs/wire/frame.hpp": "#pragma once\n",
    "libs/host/CMakeLists.txt": "ct_directory(host)\nct_library_users(app)\n",
    "libs/silent/CMakeLists.txt": "ct_directory(silent)\n",
    "libs/silent/quiet.hpp": "#pragma once\n",
}


def rules_broken(files):
    """The rules the tree of LIBRARY and `files` ({path: text}) breaks."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**LIBRARY, **files}.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as file:
                file.write(text)
        return sorted(rule for rule, _ in violations(read_includes(root), read_libraries(root)).values())


class LibraryUsersTest(unittest.TestCase):
    def test_a_library_is_included_only_by_the_users_it_names(self):
        include_wire = '#include "libs/wire/frame.hpp"\n'
        cases = [
            ("a helper program it names", "workers/worker/main.cpp", include_wire, []),
            ("a folder of the application it names", "app/computer_use/host/host.cpp", include_wire, []),
            ("another library it names", "libs/host/host.cpp", include_wire, []),
            ("its own files", "libs/wire/frame.cpp", include_wire, []),
            ("whole-program tests", "tests/end_to_end/frames_test.cpp", include_wire, []),
            ("a helper program it does not name", "relay/main.cpp", include_wire,
             ["libs/wire does not name this folder among its users"]),
            ("a folder of the application it does not name", "app/account/login.cpp", include_wire,
             ["libs/wire does not name this folder among its users"]),
            ("the tests of a folder it does not name", "signin/program/flags_test.cpp", include_wire,
             ["libs/wire does not name this folder among its users"]),
            ("a library that declares no users", "app/computer_use/host/host.cpp",
             '#include "libs/silent/quiet.hpp"\n',
             ["a folder of libs/ declares no users (ct_library_users in its CMakeLists.txt)"]),
            ("a library including the application", "libs/wire/frame.cpp",
             '#include "app/computer_use/host/host.hpp"\n',
             ["an include runs up the layers or between siblings"]),
        ]
        for name, source, text, expected in cases:
            with self.subTest(name):
                self.assertEqual(rules_broken({source: text, "app/computer_use/host/host.hpp": ""}), expected)


if __name__ == "__main__":
    unittest.main()
