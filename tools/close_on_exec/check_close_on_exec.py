#!/usr/bin/env python3
"""Checks that product code makes every descriptor close-on-exec from the call that creates it, so a child
started meanwhile by another thread never inherits one (setting FD_CLOEXEC afterwards leaves that window).

  check_close_on_exec.py [--root DIR]     check; fails on any descriptor made without close-on-exec
  check_close_on_exec.py --list           print every finding with its line

A finding is, in code (comments and string literals do not count) outside test code, benchmarks and fuzz
targets: `dup` or `dup2` (duplicate with `fcntl(fd, F_DUPFD_CLOEXEC, 0)`), `pipe` (`pipe2` with O_CLOEXEC),
`accept` (`accept4` with SOCK_CLOEXEC), `epoll_create`, `inotify_init`, `mkstemp`, `creat`; `socket` and
`socketpair` whose type lacks SOCK_CLOEXEC; `::open` and `::openat` whose flags lack O_CLOEXEC (a flags name
counts when its definition in the same file has it); `fopen` and `popen` whose mode lacks "e"; `eventfd`,
`timerfd_create`, `signalfd`, `inotify_init1`, `epoll_create1` and `memfd_create` whose flags lack it.
A call that must hand its descriptor on (a child placing its standard streams before it runs a program)
ends its line, or the comment line right above it, with `// close-on-exec: inherited`; a wrapper that
passes its caller's flags on with `// close-on-exec: caller's flags`.
"""

import argparse
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "layers"))
from layer_table import LayerTable  # noqa: E402
from source_tree import SOURCE_SUFFIXES, TEST_CODE, code_only, read_text, walk  # noqa: E402

NOT_PRODUCT = ("bench", "fuzz", "stand_ins", "tests", "tools")
REVIEWED = re.compile(r"//\s*close-on-exec:\s*(inherited|caller's flags)\s*$")

# The calls that never make a close-on-exec descriptor, and what to call instead.
NEVER = {
    "dup": "fcntl(fd, F_DUPFD_CLOEXEC, 0)",
    "dup2": "dup3(..., O_CLOEXEC), or fcntl(fd, F_DUPFD_CLOEXEC, 0)",
    "pipe": "pipe2(fds, O_CLOEXEC)",
    "accept": "accept4(..., SOCK_CLOEXEC)",
    "epoll_create": "epoll_create1(EPOLL_CLOEXEC)",
    "inotify_init": "inotify_init1(IN_CLOEXEC)",
    "mkstemp": "mkostemp(template, O_CLOEXEC)",
    "creat": "open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode)",
}
# The calls whose argument at this index must say CLOEXEC (or "e" for a stream's mode).
FLAGGED = {
    "socket": 1, "socketpair": 1, "accept4": 3, "pipe2": 1, "dup3": 2, "eventfd": 1, "timerfd_create": 1,
    "signalfd": 2, "inotify_init1": 0, "epoll_create1": 0, "memfd_create": 1, "fopen": 1, "popen": 1,
}
# Only the global ones: the names are also members of our own classes.
QUALIFIED = {"open": 1, "openat": 2, "open64": 1}

CALL = re.compile(r"(?:(?<![\w.>:])::|(?<![\w.>:]))(?:std::)?(\w+)\s*\(")


def arguments(text, start):
    """The top-level arguments of the call whose "(" ends just before `start`, and where the call ends."""
    depth, parts, current, index = 1, [], [], start
    while index < len(text) and depth > 0:
        character = text[index]
        if character in "([{":
            depth += 1
        elif character in ")]}":
            depth -= 1
        if depth == 1 and character == ",":
            parts.append("".join(current))
            current = []
        elif depth > 0:
            current.append(character)
        index += 1
    parts.append("".join(current))
    return [part.strip() for part in parts], index


def says_close_on_exec(argument, name, raw, code):
    """Whether an argument (as written, literals kept) asks for close-on-exec."""
    if name in ("fopen", "popen"):
        mode = re.search(r'"([^"]*)"', argument)
        return bool(mode) and "e" in mode.group(1)
    if "CLOEXEC" in argument:
        return True
    # A flags constant or variable: its definition in the same file.
    if re.fullmatch(r"\w+", argument):
        definition = re.search(r"\b" + argument + r"\s*=([^;]*);", code)
        return bool(definition) and "CLOEXEC" in definition.group(1)
    return False


NOT_A_TYPE = {"return", "co_return", "co_await", "co_yield", "throw", "else", "do", "case"}


def declares(code, start):
    """Whether the name at `start` is declared there (a function, or a variable built with arguments)
    rather than called: a type name, "*", "&" or ">" comes right before it."""
    before = code[code.rfind("\n", 0, start) + 1:start].rstrip()
    word = re.search(r"(\w+)$", before)
    if word:
        return word.group(1) not in NOT_A_TYPE
    return before.endswith(("*", "&", ">")) and not before.endswith(("->", "&&"))


def reviewed(lines, line):
    """Whether the finding's line or the comment line above it carries the reviewed marker."""
    if REVIEWED.search(lines[line - 1]):
        return True
    above = lines[line - 2].strip() if line >= 2 else ""
    return above.startswith("//") and bool(REVIEWED.search(above))


def findings_in(raw):
    """[(line, call, what to do)] of one source text."""
    code = code_only(raw)
    lines = raw.split("\n")
    found = []
    for match in CALL.finditer(code):
        name = match.group(1)
        qualified = code[match.start():match.start() + 2] == "::" or code[match.start():match.start() + 5] == "std::"
        if name not in NEVER and name not in FLAGGED and not (name in QUALIFIED and qualified):
            continue
        # The arguments as written: the blanked text hides the literals, the raw one keeps them.
        parts, _ = arguments(raw, match.end())
        if parts == [""]:
            continue  # a declaration or a member of the same name without arguments
        line = code.count("\n", 0, match.start()) + 1
        if declares(code, match.start()):
            continue
        if reviewed(lines, line):
            continue
        if name in NEVER:
            found.append((line, name, "use " + NEVER[name]))
            continue
        index = FLAGGED.get(name, QUALIFIED.get(name))
        if index >= len(parts):
            continue  # not the system call: another signature of the same name
        if not says_close_on_exec(parts[index], name, raw, code):
            wanted = 'an "e" in its mode' if name in ("fopen", "popen") else "CLOEXEC in its flags"
            found.append((line, name, "give it " + wanted))
    return found


def findings(root, tops=None):
    """{file: [(line, call, what to do)]} of the product code under root's top folders (by default those
    the layer table scans)."""
    result = {}
    tops = [top for top in tops or LayerTable.read(root).scanned_tops() if top not in NOT_PRODUCT]
    for path in walk(root, tops, lambda name: name.endswith(SOURCE_SUFFIXES)):
        if TEST_CODE.search(path):
            continue
        found = findings_in(read_text(root, path))
        if found:
            result[path] = found
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))))
    parser.add_argument("--list", action="store_true")
    options = parser.parse_args()

    found = findings(options.root)
    for path, entries in sorted(found.items()):
        for line, name, advice in entries:
            if options.list:
                print(f"{path}:{line}: {name}")
            else:
                print(f"check_close_on_exec: {path}:{line}: {name} makes a descriptor a child may inherit; "
                      f"{advice}")
    if options.list:
        return 0
    if found:
        return 1
    print("check_close_on_exec: every descriptor is close-on-exec from its making")
    return 0


if __name__ == "__main__":
    sys.exit(main())
