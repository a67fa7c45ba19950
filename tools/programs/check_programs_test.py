#!/usr/bin/env python3
"""The program check on small trees written to a temporary folder: each has its own ./dev packages list,
programs.tsv and one source file."""

import os
import sys
import tempfile
import textwrap
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_programs import problems  # noqa: E402

TABLE = "widget\twidget-tools\ncore-tool\tcoreutils\tbase\n"
DEV = "#!/usr/bin/env bash\npackages=(\n  # what the widget tests need (with a parenthesis)\n  widget-tools\n)\n"
# Starts the two programs of the table, so that neither is reported as started by nothing.
USES = {"uses.cpp": 'spawn("/usr/bin/widget", {});\nspawn("/bin/core-tool", {});\n'}


def verdict(files, table=TABLE, dev=DEV):
    """The checker's messages for a tree of USES and `files` ({path: text})."""
    with tempfile.TemporaryDirectory() as root:
        files = {"dev": dev, "tools/programs/programs.tsv": table, **USES, **files}
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as file:
                file.write(textwrap.dedent(text))
        return problems(root)


# Each names a start of `frobnicate`, which the table does not know.
UNKNOWN_STARTS = {
    "a C++ spawn by path": ("a.cpp", 'auto child = ChildProcess::spawn(ExecutableFile("/usr/bin/frobnicate"), {}, {});\n'),
    "a path inside an argument list": ("a.cpp", 'auto child = spawnLogged("name", {"/usr/bin/frobnicate", "-x"}, true);\n'),
    "a command line to system()": ("a.cpp", 'std::system(("frobnicate --all " + name).c_str());\n'),
    "a program searched on PATH": ("a.cpp", 'execlp("frobnicate", "frobnicate", nullptr);\n'),
    "a GLib argv": ("a.cpp", 'gchar* argv[] = {const_cast<gchar*>("frobnicate"), nullptr};\n'),
    "a shell script's command": ("run.sh", "#!/bin/sh\nset -eu\nfrobnicate --all \"$1\" | core-tool x\n"),
    "a command substitution in quotes": ("run.sh", 'echo "$(frobnicate --version)"\n'),
    "a wrapped command": ("run.sh", "core-tool -- frobnicate\n"),
    "a script without suffix": ("script", "#!/usr/bin/env bash\nif true; then frobnicate; fi\n"),
    "a CMake find_program": ("CMakeLists.txt", "find_program(FROB frobnicate REQUIRED)\n"),
    "a CMake COMMAND": ("CMakeLists.txt", "add_test(NAME t COMMAND frobnicate --check)\n"),
    "a Python subprocess": ("a.py", 'subprocess.run(["/usr/bin/frobnicate", "-x"], check=True)\n'),
    "a JavaScript execFile": ("a.mjs", "await run('/usr/bin/frobnicate', ['--dump']);\n"),
}

# None of these starts a program the tree must install.
NO_STARTS = {
    "a path that is only data": ("a.cpp", 'const std::vector<Case> cases{{"/usr/bin/frobnicate", Kind::outside}};\n'),
    "a path in a comment": ("a.cpp", '// run("/usr/bin/frobnicate") by hand\n'),
    "an error named system": ("a.cpp", 'return Error::system("frobnicate failed");\n'),
    "a shell function, builtin and variable": ("run.sh", "#!/bin/sh\nhelp() { echo hi; }\nhelp\nprintf x\n\"$tool\" --x\n"),
    "a loop variable": ("run.sh", "for frobnicate in a b; do echo \"$frobnicate\"; done\n"),
    "an array and a here-document": ("run.sh", "list=(\n  frobnicate # (a note)\n)\ncore-tool <<'END'\nfrobnicate x\nEND\n"),
    "a case pattern": ("run.sh", "case \"$1\" in\n  frobnicate) echo x ;;\n  a | frobnicate) core-tool ;;\n  *) exit 2 ;;\nesac\n"),
    "a CMake target as COMMAND": ("CMakeLists.txt", "add_executable(frobnicate main.cpp)\nadd_test(NAME t COMMAND frobnicate)\n"),
    "a message": ("run.sh", "echo 'install frobnicate first'\n"),
}


class CheckProgramsTest(unittest.TestCase):
    def test_a_program_the_table_does_not_know_fails_naming_it(self):
        for case, (path, text) in UNKNOWN_STARTS.items():
            with self.subTest(case):
                messages = verdict({path: text})
                self.assertEqual(len(messages), 1, messages)
                self.assertIn("starts `frobnicate`, which tools/programs/programs.tsv does not know", messages[0])
                self.assertTrue(messages[0].startswith(path + ":"), messages[0])

    def test_what_starts_no_program_passes(self):
        for case, (path, text) in NO_STARTS.items():
            with self.subTest(case):
                self.assertEqual(verdict({path: text}), [])

    def test_a_known_program_whose_package_dev_does_not_install_fails_naming_the_package(self):
        messages = verdict({}, dev="packages=(\n  other-tools\n)\n")
        self.assertEqual(len(messages), 1, messages)
        self.assertIn("uses.cpp:1 starts `widget` of the Debian package widget-tools, which ./dev does not install",
                      messages[0])

    def test_a_known_program_is_seen_wherever_a_command_names_it(self):
        # In a command built from pieces, and in a script given to a shell: the only use of widget, so it
        # is not reported as started by nothing, and it still needs its package.
        for text in ('const std::string command = "/usr/bin/widget " + arguments;\n',
                     'constexpr const char* kScript = "exec widget \\"$1\\" </dev/null";\n'):
            with self.subTest(text):
                files = {"uses.cpp": 'spawn("/bin/core-tool", {});\n' + text}
                self.assertEqual(verdict(files), [])
                self.assertEqual(len(verdict(files, dev="packages=(\n)\n")), 1)

    def test_a_base_system_program_needs_no_package_in_dev(self):
        self.assertEqual(verdict({}), [])

    def test_a_table_line_nothing_starts_fails(self):
        self.assertEqual(verdict({}, table=TABLE + "gone\tgone-tools\n"),
                         ["tools/programs/programs.tsv lists `gone`, which nothing in the tree starts any more: "
                          "remove its line"])


if __name__ == "__main__":
    unittest.main()
