#!/usr/bin/env python3
"""What check_close_on_exec.py finds in snippets of source, and which files of a tree it reads."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_close_on_exec as check  # noqa: E402


def calls(source):
    return [name for _, name, _ in check.findings_in(source)]


class FindingsInSource(unittest.TestCase):
    def test_descriptors_made_without_close_on_exec_are_found(self):
        cases = [
            ("a plain duplicate", "int copy = ::dup(folder);", ["dup"]),
            ("a duplicate onto a number", "if (::dup2(a, b) < 0) return;", ["dup2"]),
            ("a pipe", "int ends[2]; ::pipe(ends);", ["pipe"]),
            ("an accepted connection", "UniqueDescriptor c(::accept(listener, nullptr, nullptr));", ["accept"]),
            ("a socket, close-on-exec set afterwards", "const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);",
             ["socket"]),
            ("an open without the flag", "auto f = ::open(path, O_RDONLY | O_NOFOLLOW);", ["open"]),
            ("an openat spread over lines", "fd = ::openat(parent,\n    name,\n    O_RDONLY | O_DIRECTORY);",
             ["openat"]),
            ("a flags constant without it", "constexpr int kFlags = O_RDONLY;\nint f = ::open(p, kFlags);",
             ["open"]),
            ("a stream opened without e", 'FILE* f = std::fopen(path, "rb");', ["fopen"]),
            ("a call after &&", "ok && ::dup(folder);", ["dup"]),
        ]
        for name, source, expected in cases:
            with self.subTest(name):
                self.assertEqual(calls(source), expected)

    def test_close_on_exec_forms_declarations_and_reviewed_calls_are_not(self):
        cases = [
            ("the close-on-exec duplicate", "const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);"),
            ("a socket made close-on-exec", "::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)"),
            ("accept4 with the flag", "::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);"),
            ("pipe2 with the flag", "::pipe2(ends, O_CLOEXEC | O_NONBLOCK);"),
            ("a flags constant with it", "constexpr int kFlags = O_RDONLY | O_CLOEXEC;\n::open(p, kFlags);"),
            ("a stream opened with e", 'std::fopen(path, "rbe");'),
            ("in a comment or a string", '// ::dup(x) would leak\nlog("::pipe(ends)");'),
            ("a member function of the same name", "int Endpoint::accept(int x) { return x; }\nlistener.accept(1);"),
            ("a declaration with parameters", "static Failure socket(std::string operation, int error);"),
            ("a declaration returning a template", "std::expected<void, V<K>> accept(const Id& id);"),
            ("a call without arguments", "auto client = accept();"),
            ("our own open", "auto desktop = Desktop::open(name);\nauto c = open(name, 2);"),
            ("reviewed on its line", "::dup2(source, 1);  // close-on-exec: inherited"),
            ("reviewed on the line above", "// close-on-exec: caller's flags\nreturn ::open(path, flags, mode);"),
        ]
        for name, source in cases:
            with self.subTest(name):
                self.assertEqual(calls(source), [])

    def test_a_finding_names_its_line(self):
        self.assertEqual(check.findings_in("int a;\n\nint b = ::dup(a);\n")[0][0], 3)


class TreeReading(unittest.TestCase):
    def test_only_product_code_is_read(self):
        with tempfile.TemporaryDirectory() as root:
            files = {
                "app/area/writer.cpp": "int c = ::dup(1);",
                "app/area/writer_test.cpp": "int c = ::dup(1);",
                "app/area/testing/fixture.cpp": "int c = ::dup(1);",
                "stand_ins/peer/main.cpp": "int c = ::dup(1);",
                "bench/road.cpp": "int c = ::dup(1);",
            }
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as file:
                    file.write(text)
            self.assertEqual(sorted(check.findings(root, ["app", "bench", "stand_ins"])), ["app/area/writer.cpp"])


if __name__ == "__main__":
    unittest.main()
