#!/usr/bin/env python3
"""Finds aggregate temporaries inside co_await expressions, which g++ 12 destroys twice.

  check_coroutine_temporaries.py [--root DIR]   check every C++ source git knows of (tracked or new);
                                                fails on a finding or on a marker that covers none

g++ 12.2 runs the destructor of some temporaries of a full-expression that holds a `co_await` once more
than it built them: closures of lambdas that capture by value, aggregates built from a braced list (also
when a braced list holds the `co_await` itself), and the class-type result of a conditional expression.
A shared_ptr captured that way is released once too often; a string is freed twice. A temporary built by
a constructor, a function's return value and anything trivially destructible are not affected.

The check reads code only (comments, literals and preprocessor lines blanked) and flags, within the
statement of each `co_await` (lambda bodies apart, they are statements of their own):
  - a lambda introducer with a capture by copy (`[x`, `[=`, `[x = ...`, `[*this`); `[&`, `[&x`, `[this`
    alone capture nothing with a destructor;
  - a braced list used as a value (`f({...})`, `T{...}`, `= {...}`), not a block;
  - a conditional expression (`?`).
A reviewed case ends the line of the flagged token, or a comment line right above it, with
`// co_await-temporary: trivial` (nothing with a destructor) or `// co_await-temporary: constructor` (a braced
list that calls a constructor of a class that is no aggregate).
"""

import argparse
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True

SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".cc", ".ipp")
MARKER = re.compile(r"//\s*co_await-temporary:\s*(\w+)")
MARKER_REASONS = ("trivial", "constructor")
TOKEN = re.compile(r"[A-Za-z_]\w*|\d[\w'.]*|->|::|&&|\|\||[^\s\w]")
CODE_NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s"\\]*)\(.*?\)\1"|"(\\.|[^"\\\n])*"'
                        r"|(?<![0-9A-Fa-f])'(\\.|[^'\\\n])+'", re.DOTALL)
BLOCK_KEYWORDS = {"else", "do", "try", "mutable", "noexcept", "const", "override", "final", "volatile",
                  "namespace", "struct", "class", "union", "enum", "extern"}
VALUE_KEYWORDS = {"return", "co_return", "co_yield", "co_await", "throw", "case", "else", "do"}
CONTROL_KEYWORDS = {"if", "while", "switch", "for"}
LAMBDA_FOLLOWERS = {"(", "{", "<", "->", "mutable", "noexcept", "constexpr", "consteval", "static"}


def code_only(text):
    """The text with comments, literals and preprocessor lines blanked; line breaks kept."""
    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))
    text = CODE_NOISE.sub(blank, text)
    return re.sub(r"^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", blank, text, flags=re.MULTILINE)


class Tokens:
    """The tokens of one source with their lines, bracket pairs and which braces are blocks."""

    def __init__(self, text):
        code = code_only(text)
        self.text, self.line = [], []
        for match in TOKEN.finditer(code):
            self.text.append(match.group(0))
            self.line.append(code.count("\n", 0, match.start()) + 1)
        self.match, self.enclosing = self._pair_brackets()
        self.lambda_bodies = {}  # body "{" -> its "["
        self.lambdas = {}        # "[" -> body "{"
        for index, token in enumerate(self.text):
            if token == "[" and self._starts_lambda(index):
                body = self._lambda_body(index)
                if body is not None:
                    self.lambda_bodies[body] = index
                    self.lambdas[index] = body
        self._blocks = {}

    def _pair_brackets(self):
        pairs, closers = {}, {")": "(", "]": "[", "}": "{"}
        enclosing, stack = [], []
        for index, token in enumerate(self.text):
            if token in closers:
                while stack and self.text[stack[-1]] != closers[token]:
                    stack.pop()  # a bracket a macro left open
                if stack:
                    opener = stack.pop()
                    pairs[opener], pairs[index] = index, opener
            enclosing.append(stack[-1] if stack else None)
            if token in "([{":
                stack.append(index)
        return pairs, enclosing

    def previous(self, index):
        return self.text[index - 1] if index > 0 else None

    def _starts_lambda(self, index):
        before = self.previous(index)
        if before is not None and (before in (")", "]", ">") or re.match(r"\w", before)) \
                and before not in VALUE_KEYWORDS:
            return False
        if index + 1 < len(self.text) and self.text[index + 1] == "[":
            return False  # an attribute
        close = self.match.get(index)
        return close is not None and close + 1 < len(self.text) and self.text[close + 1] in LAMBDA_FOLLOWERS

    def _lambda_body(self, introducer):
        index = self.match[introducer] + 1
        while index < len(self.text):
            token = self.text[index]
            if token == "{":
                return index
            if token in ("(", "["):
                index = self.match.get(index, index)
            elif token in (";", ")", "]", "}"):
                return None
            index += 1
        return None

    def is_block(self, brace):
        """Whether the "{" at brace opens a block (a body or compound statement), not a braced list."""
        if brace not in self._blocks:
            self._blocks[brace] = self._classify(brace)
        return self._blocks[brace]

    def _classify(self, brace):
        if brace in self.lambda_bodies:
            return True
        before = self.previous(brace)
        if before is None or before in (")", "]", ";", "}") or before in BLOCK_KEYWORDS:
            return True
        if before == "{":
            return self.is_block(brace - 1)
        if before == ":":
            outer = self.enclosing[brace]
            return outer is None or self.text[outer] == "{"
        if before == ">":
            return self._after_trailing_return_type(brace)
        if re.match(r"\w", before) and brace >= 2 and self.text[brace - 2] in ("struct", "class", "union",
                                                                              "enum", "namespace"):
            return True
        return False

    def _after_trailing_return_type(self, brace):
        index = brace - 1
        while index > 0 and brace - index < 80:
            token = self.text[index]
            if token == "->":
                return self.text[index - 1] in (")", "]") or self.text[index - 1] in BLOCK_KEYWORDS
            if token in (";", "{", "}", "=", "(", "["):
                return False
            if token in (")", "]"):
                index = self.match.get(index, index)
            index -= 1
        return False


def statement_extent(tokens, await_index):
    """The first and one past the last token of the full-expression holding the co_await."""
    text, match = tokens.text, tokens.match
    start, end_limit = 0, len(text)
    index = await_index - 1
    while index >= 0:
        token = text[index]
        if token == ";":
            start = index + 1
            break
        if token == "}":
            opener = match.get(index)
            if opener is None:
                start = index + 1
                break
            if opener in tokens.lambda_bodies:
                index = tokens.lambda_bodies[opener] - 1
                continue
            if tokens.is_block(opener):
                start = index + 1
                break
            index = opener - 1
            continue
        if token in (")", "]"):
            index = match.get(index, index) - 1
            continue
        if token == "{" and tokens.is_block(index):
            start = index + 1
            break
        if token == "(":
            before = tokens.previous(index)
            if before in CONTROL_KEYWORDS or (before == "constexpr" and index >= 2 and text[index - 2] == "if"):
                start, end_limit = index + 1, match.get(index, len(text))
                break
        if token in ("else", "do"):
            start = index + 1
            break
        index -= 1
    index = await_index + 1
    while index < end_limit:
        token = text[index]
        if token == ";":
            break
        if token in ("(", "[") or (token == "{" and (index in tokens.lambda_bodies or not tokens.is_block(index))):
            if index not in match:
                break
            index = match[index] + 1
            continue
        if token in (")", "]", "}", "{"):
            break
        index += 1
    return start, index


def findings_in(tokens, start, end):
    """[(token index, kind)] of the harmful forms between start and end, lambda bodies skipped."""
    found = []
    index = start
    while index < end:
        token = tokens.text[index]
        if token == "[" and index in tokens.lambdas:
            if copies(tokens, index):
                found.append((index, "lambda"))
            index = tokens.match.get(tokens.lambdas[index], index) + 1
            continue
        if token == "{" and not tokens.is_block(index):
            found.append((index, "braced"))
            index = tokens.match.get(index, index) + 1
            continue
        if token == "?":
            found.append((index, "conditional"))
        index += 1
    return found


def copies(tokens, introducer):
    """Whether the lambda captures anything by copy."""
    items, item, depth = [], [], 0
    for token in tokens.text[introducer + 1:tokens.match[introducer]]:
        if token in "([{":
            depth += 1
        elif token in ")]}":
            depth -= 1
        if token == "," and depth == 0:
            items.append(item)
            item = []
        else:
            item.append(token)
    items.append(item)
    return any(item and item[0] not in ("&", "&&") and item != ["this"] for item in items)


ADVICE = {
    "lambda": ("a lambda capturing by copy",
               "build it in a named local before the co_await and pass that (std::move(body))"),
    "braced": ("a braced list used as a value",
               "build the value in a named local before the co_await and pass that"),
    "conditional": ("a conditional expression",
                    "name its result in a local before the co_await"),
}


def marker_of(raw_lines, line):
    """The line of the marker that excuses a finding on line: its own trailing comment, or a comment line
    right above it (where the marker would not fit)."""
    for number in (line, line - 1):
        if number < 1:
            continue
        raw = raw_lines[number - 1]
        if number != line and not raw.lstrip().startswith("//"):
            continue
        marker = MARKER.search(raw)
        if marker and marker.group(1) in MARKER_REASONS:
            return number
    return None


def check_source(path, text):
    """The problem messages of one source."""
    tokens = Tokens(text)
    raw_lines = text.split("\n")
    flagged = {}
    for index, token in enumerate(tokens.text):
        if token == "co_await":
            start, end = statement_extent(tokens, index)
            for where, kind in findings_in(tokens, start, end):
                flagged.setdefault(where, (kind, tokens.line[index]))
    problems, used_markers = [], set()
    for where, (kind, await_line) in sorted(flagged.items()):
        line = tokens.line[where]
        marker_line = marker_of(raw_lines, line)
        if marker_line is not None:
            used_markers.add(marker_line)
            continue
        form, fix = ADVICE[kind]
        allowed = '"// co_await-temporary: trivial" if nothing in it has a destructor'
        if kind == "braced":
            allowed += ', "// co_await-temporary: constructor" if it calls a constructor, no aggregate'
        problems.append(f"{path}:{line}: {form} in the statement of the co_await at line {await_line}: g++ 12 "
                        f"destroys such a temporary twice; {fix}, or, once reviewed, end line {line} with "
                        f"{allowed}")
    for number, raw in enumerate(raw_lines, start=1):
        marker = MARKER.search(raw)
        if marker and marker.group(1) not in MARKER_REASONS:
            problems.append(f"{path}:{number}: unknown co_await-temporary reason \"{marker.group(1)}\"; "
                            f"write one of {', '.join(MARKER_REASONS)}")
        elif marker and number not in used_markers:
            problems.append(f"{path}:{number}: a co_await-temporary marker where the check finds nothing to "
                            f"excuse; remove it")
    return problems


def sources(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
                            check=True, capture_output=True, text=True).stdout.splitlines()
    return sorted(path for path in set(listed) if path.endswith(SOURCE_SUFFIXES)
                  and os.path.isfile(os.path.join(root, path)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))))
    arguments = parser.parse_args()
    problems = []
    for path in sources(arguments.root):
        with open(os.path.join(arguments.root, path), encoding="utf-8", errors="replace") as file:
            text = file.read()
        if "co_await" in text or "co_await-temporary" in text:
            problems.extend(check_source(path, text))
    print("\n".join(f"check_coroutine_temporaries: {problem}" for problem in problems) if problems else
          "check_coroutine_temporaries: no aggregate temporary inside a co_await expression")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
