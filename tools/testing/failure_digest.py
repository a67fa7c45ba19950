#!/usr/bin/env python3
"""Prints, for each test that failed in ctest's last run, where its first assertions failed and what they said.

The suite's own summary names the failed tests only; a run read from its last lines (as a CI log is) then
says nothing of why. This digest comes last, a few lines per failed test.
"""
import argparse
import pathlib
import re
import sys

BLOCK_START = re.compile(r"^\d+/\d+ Testing: (\S+)$")
FAILURE_AT = re.compile(r"^(.+?): Failure$")
CASE_FAILED = re.compile(r"^\[  FAILED  \] (\S+) \(")
LINE_WIDTH = 400
FAILURES_PER_TEST = 2
MESSAGE_LINES = 3


def failed_blocks(log_text):
    """(test name, its output lines) of every test the log ends as failed."""
    name, lines, in_output = None, [], False
    for line in log_text.splitlines():
        started = BLOCK_START.match(line)
        if started:
            name, lines, in_output = started.group(1), [], False
        elif name and line in ("Test Failed.", "Test Passed."):
            if line == "Test Failed.":
                yield name, lines
            name = None
        elif name and line == "Output:":
            in_output = True
        elif name and line == "<end of output>":
            in_output = False
        elif in_output and not line.startswith("-" * 20):
            lines.append(line)


def digest(name, lines):
    cases = [m.group(1) for m in map(CASE_FAILED.match, lines) if m]
    out = [f"failed: {name}" + (f" ({', '.join(dict.fromkeys(cases))})" if cases else "")]
    shown = 0
    for index, line in enumerate(lines):
        where = FAILURE_AT.match(line)
        if not where:
            continue
        message = " | ".join(text.strip() for text in lines[index + 1:index + 1 + MESSAGE_LINES] if text.strip())
        out.append(f"  {pathlib.PurePath(where.group(1)).name}: {message}"[:LINE_WIDTH])
        shown += 1
        if shown == FAILURES_PER_TEST:
            break
    if shown == 0:
        # No assertion failed: a crash, a time-out or a non-zero exit; its last words say which.
        tail = [text.strip() for text in lines if text.strip()][-MESSAGE_LINES:]
        out.extend(f"  {text}"[:LINE_WIDTH] for text in tail)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("build_dir", type=pathlib.Path)
    log = parser.parse_args().build_dir / "Testing" / "Temporary" / "LastTest.log"
    if not log.exists():
        return 0
    for name, lines in failed_blocks(log.read_text(errors="replace")):
        print("\n".join(digest(name, lines)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
