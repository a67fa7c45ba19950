#!/usr/bin/env python3
"""The coroutine temporaries check on snippets: which statements it flags, where, and what a marker
excuses; and on a small git tree, the whole program's exit status and messages."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_coroutine_temporaries import check_source  # noqa: E402

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_coroutine_temporaries.py")


def lines_flagged(body):
    """The lines of body's findings, body placed in a coroutine from line 2 on."""
    text = "awaitable<void> run() {\n" + textwrap.dedent(body) + "}\n"
    return sorted(int(problem.split(":")[1]) for problem in check_source("a.cpp", text))


# (name, body of a coroutine, the flagged lines counted from 2)
CASES = [
    # The forms g++ 12 destroys twice.
    ("lambda capturing by copy", "co_await run([value] { use(value); });\n", [2]),
    ("lambda with an init capture", "co_await run([p = std::move(p)] { use(p); });\n", [2]),
    ("lambda capturing all by copy", "co_await run([=] { use(p); });\n", [2]),
    ("lambda capturing *this", "co_await run([*this] { use(p); });\n", [2]),
    ("reference and copy captures", "co_await run([&, value] { use(value); });\n", [2]),
    ("lambda without a parameter list", "co_await run([p] -> awaitable<void> { co_return; });\n", [2]),
    ("lambda on the next line", "co_await co_spawn(\n    executor,\n    [p]() -> awaitable<int> { co_return 1; },\n"
     "    use_awaitable);\n", [4]),
    ("braced argument", "co_await send({Action::clear, epoch});\n", [2]),
    ("empty braces as an argument", "co_await send(x, {});\n", [2]),
    ("named type built from braces", "auto r = co_await send(Request{.action = a});\n", [2]),
    ("braces in a nested call", "co_await send(wrap(Request{a}));\n", [2]),
    ("braced list beside the await", "auto r = use(Request{a}) + co_await f();\n", [2]),
    ("braced list holding the await", "Request r{name, co_await f()};\n", [2]),
    ("co_return of a braced list", "co_return Result{name, co_await f()};\n", [2]),
    ("conditional expression", "co_await send(ready ? make() : other());\n", [2]),
    ("conditional between awaits", "const auto r = byProcess ? co_await a() : co_await b();\n", [2]),
    ("in an if condition", "if (auto r = co_await send({a}); !r) co_return;\n", [2]),
    ("in a while condition", "while (co_await next({a})) {\n  step();\n}\n", [2]),
    ("in a range for", "for (auto& x : co_await list({a})) {\n  use(x);\n}\n", [2]),
    ("after else", "if (x) step();\nelse co_await send({a});\n", [3]),
    ("after a case label", "switch (k) {\n  case 1:\n    co_await send({a});\n}\n", [4]),
    ("mutable lambda", "co_await post([self = shared_from_this()] mutable { self->go(); });\n", [2]),
    ("nested in a lambda body", "co_await spawn([]() -> awaitable<void> { co_await g([p] { use(p); }); });\n", [2]),
    ("two on one statement", "co_await send({a},\n             [p] { use(p); });\n", [2, 3]),
    ("inside a lambda body", "auto body = [this]() -> awaitable<void> {\n  co_await send({a});\n};\n", [3]),
    ("in a lambda with a template return type",
     "auto body = [] -> awaitable<std::expected<A, B>> {\n  co_await send({a});\n};\n", [3]),
    ("in a member with a trailing return type",
     "struct S {\n  auto f() -> awaitable<std::expected<A, B>> {\n    x = y;\n    co_await g(x ? a : b);\n  }\n};\n",
     [5]),
    # What it leaves alone.
    ("lambda without captures", "co_await run([] { step(); });\n", []),
    ("lambda capturing by reference", "co_await run([&] { step(); });\n", []),
    ("lambda capturing names by reference", "co_await run([&a, &b = c] { step(); });\n", []),
    ("lambda capturing this", "co_await run([this] { step(); });\n", []),
    ("named lambda, then the await", "auto body = [p] { use(p); };\nco_await run(std::move(body));\n", []),
    ("named request, then the await", "Request request{Action::clear, epoch};\nco_await send(std::move(request));\n",
     []),
    ("constructor call with parentheses", "co_await send(Request(Action::clear, epoch));\n", []),
    ("function result", "co_await send(makeRequest());\n", []),
    ("a lambda body's own statements", "co_await spawn([]() -> awaitable<void> { auto q = Agg{x}; co_return; });\n",
     []),
    ("a block after an if condition", "if (co_await ready()) {\n  send({a});\n}\n", []),
    ("the next statement", "co_await ready();\nsend({a});\n", []),
    ("subscript and structured binding", "auto [a, b] = co_await pair(values[index]);\n", []),
    ("an attribute", "[[maybe_unused]] auto r = co_await f();\n", []),
    ("statement without an await", "send({a}, [p] { use(p); }, x ? y : z);\n", []),
    ("in a comment or a text", "co_await send(\"{a} [p] {\"); // {b} ? [q] {\n", []),
    ("a digit separator", "co_await wait(1'000); send('{');\n", []),
    ("after a braced statement", "if (x) {\n  step();\n}\nco_await ready();\n", []),
    ("after a braced initialiser", "Request r{a};\nco_await ready();\n", []),
]


class SnippetTest(unittest.TestCase):
    def test_flags_the_harmful_forms_and_nothing_else(self):
        for name, body, flagged in CASES:
            with self.subTest(name):
                self.assertEqual(lines_flagged(body), flagged)

    def test_a_marker_excuses_its_line_only(self):
        cases = [
            ("trailing, trivial", "co_await send({a});  // co_await-temporary: trivial\n", []),
            ("trailing, constructor", "co_await send({a});  // co_await-temporary: constructor\n", []),
            ("on the line above", "// co_await-temporary: trivial (two numbers)\nco_await send({a});\n", []),
            ("two lines above", "// co_await-temporary: trivial\n\nco_await send({a});\n", [2, 4]),
            ("on another line of the statement",
             "co_await send({a},  // co_await-temporary: trivial\n             [p] { use(p); });\n", [3]),
            ("an unknown reason", "co_await send({a});  // co_await-temporary: fine\n", [2, 2]),
            ("a marker with nothing to excuse", "co_await send(a);  // co_await-temporary: trivial\n", [2]),
        ]
        for name, body, flagged in cases:
            with self.subTest(name):
                self.assertEqual(lines_flagged(body), flagged)

    def test_messages_say_where_and_what_to_do(self):
        text = "awaitable<void> run() {\n  co_await send(\n      {a});\n}\n"
        [problem] = check_source("app/a.cpp", text)
        self.assertTrue(problem.startswith("app/a.cpp:3: a braced list used as a value"), problem)
        self.assertIn("co_await at line 2", problem)
        self.assertIn("named local before the co_await", problem)
        self.assertIn('"// co_await-temporary: trivial"', problem)


class ProgramTest(unittest.TestCase):
    def run_on(self, files):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as file:
                    file.write(text)
            subprocess.run(["git", "init", "-q", root], check=True)
            subprocess.run(["git", "-C", root, "add", "tracked.cpp"], check=True)
            result = subprocess.run([sys.executable, "-B", CHECKER, "--root", root], capture_output=True, text=True)
            return result.returncode, result.stdout

    def test_fails_on_tracked_and_new_sources_and_passes_a_clean_tree(self):
        harmful = "awaitable<void> f() { co_await g({a}); }\n"
        status, output = self.run_on({"tracked.cpp": harmful, "dir/new.hpp": harmful, "notes.md": harmful})
        self.assertEqual(status, 1)
        self.assertIn("tracked.cpp:1:", output)
        self.assertIn("dir/new.hpp:1:", output)
        self.assertNotIn("notes.md", output)
        status, output = self.run_on({"tracked.cpp": "awaitable<void> f() { co_await g(a); }\n"})
        self.assertEqual((status, output.strip()),
                         (0, "check_coroutine_temporaries: no aggregate temporary inside a co_await expression"))


if __name__ == "__main__":
    unittest.main()
