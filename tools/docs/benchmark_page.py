#!/usr/bin/env python3
"""Writes docs/benchmarks.md from the goals of bench/goals.tsv and the figures measured against them:
the verdict tables `./dev bench` printed (kept as docs/benchmark-figures/runs/<YYYY-MM-DD>.txt) and the
figures the docs quote (docs/benchmark-figures/quoted.tsv, each with the date it was written). Each goal
shows its newest figure; figures of no goal follow in a table of their own.

  benchmark_page.py [--root DIR]            write the page
  benchmark_page.py [--root DIR] --check    fail when the page is not what the inputs make

After a run: `./dev bench | tee docs/benchmark-figures/runs/$(date +%F).txt`, then this script.
"""

import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generated_page  # noqa: E402

GOALS = "bench/goals.tsv"
FIGURES = "docs/benchmark-figures"
QUOTED = FIGURES + "/quoted.tsv"
RUNS = FIGURES + "/runs"
PAGE = "docs/benchmarks.md"
VERDICTS = ("met", "MISSED", "reported", "not measured")


class Goal:
    def __init__(self, fields):
        self.what = fields[1]
        self.comparison = fields[4]
        self.limit = None if self.comparison == "-" else float(fields[5])
        self.unit = fields[7]
        # A stated floor ("=text") is printed as it stands; a measured baseline as a figure.
        self.stated_floor = fields[8][1:] if fields[8].startswith("=") else None
        baseline = fields[8].split(":")
        self.baseline_unit = baseline[2] if len(baseline) == 3 else self.unit

    def baseline_pattern(self):
        if self.stated_floor is not None:
            return r"(?:-|" + re.escape(self.stated_floor) + r")"
        return shown_pattern(self.baseline_unit)

    def limit_text(self):
        return "-" if self.limit is None else f"{self.comparison} {self.limit:g} {self.unit}"


def table_rows(lines, path, width, form):
    """(line number, fields) of each line of a tab-separated table; `#` lines are comments."""
    for number, line in enumerate(lines, 1):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != width:
            raise SystemExit(f"benchmark_page: {path}:{number}: {form}")
        yield number, fields


def read_goals_from(lines, path=GOALS):
    goals, first_lines = [], {}
    for number, fields in table_rows(lines, path, 9, "a goal line needs 9 tab-separated fields"):
        # A goal restated in place of an older one: a merge that keeps both judges one figure twice.
        figure = (fields[0], fields[2], fields[3])
        if figure in first_lines:
            raise SystemExit(f"benchmark_page: {path}:{number}: issue {fields[0]} already sets a goal on {fields[2]} "
                             f"{fields[3]} at line {first_lines[figure]}: keep one of the two")
        first_lines[figure] = number
        goals.append(Goal(fields))
    return goals


def read_goals(path):
    with open(path, encoding="utf-8") as file:
        return read_goals_from(file.readlines())


def shown_pattern(unit):
    """A figure as bench_verdicts prints it ("%.4g unit"), or "-"."""
    return r"(?:-|\S+ " + re.escape(unit) + r")" if unit else r"(?:-|\S+)"


def read_run(text, goals):
    """{goal text: (figure, verdict)} from the verdict table one `./dev bench` run printed."""
    found = {}
    lines = text.splitlines()
    for goal in goals:
        limit = r"-" if goal.limit is None else r"\S+ \S+ " + re.escape(goal.unit)
        pattern = re.compile(r"^\S+\s+" + re.escape(goal.what) + r"\s+(?P<figure>" + shown_pattern(goal.unit) +
                             r")\s+" + goal.baseline_pattern() + r"\s+" + limit +
                             r"\s+(?P<verdict>" + "|".join(VERDICTS) + r")\s*$")
        for line in lines:
            match = pattern.match(line)
            if match and match["verdict"] != "not measured":
                found[goal.what] = (match["figure"], match["verdict"])
    return found


def quoted_verdict(value, goal):
    """The verdict of a quoted value against its goal: "N", a range "A-B" (met only when both ends
    meet it) or an upper bound "<N"."""
    if goal.limit is None:
        return "reported"
    if value == "-":
        return "-"
    holds = {"<": lambda figure: figure < goal.limit, "<=": lambda figure: figure <= goal.limit,
             ">": lambda figure: figure > goal.limit, ">=": lambda figure: figure >= goal.limit}[goal.comparison]
    if value.startswith("<"):
        if goal.comparison not in ("<", "<="):
            return "-"
        return "met" if float(value[1:]) <= goal.limit else "-"
    ends = [float(end) for end in re.split(r"(?<=\d)-", value)]
    held = [holds(end) for end in ends]
    return "met" if all(held) else "MISSED" if not any(held) else "partly met"


def read_quoted(path, goals):
    """Goal figures {goal text: [(date, figure, verdict, words, page)]} and the figures of no goal."""
    by_text = {goal.what: goal for goal in goals}
    of_goals, others = {}, []
    with open(path, encoding="utf-8") as file:
        form = "write date, goal (or -), value, words, page"
        for number, (date, what, value, words, page) in table_rows(file, QUOTED, 5, form):
            if what == "-":
                others.append((date, words, page))
                continue
            goal = by_text.get(what)
            if goal is None:
                raise SystemExit(f"benchmark_page: {QUOTED}:{number}: no goal of {GOALS} reads \"{what}\"")
            figure = "-" if value == "-" else f"{value} {goal.unit}"
            of_goals.setdefault(what, []).append((date, figure, quoted_verdict(value, goal), words, page))
    return of_goals, others


def page_text(root):
    goals = read_goals(os.path.join(root, GOALS))
    quoted, others = read_quoted(os.path.join(root, QUOTED), goals)
    figures = {what: list(entries) for what, entries in quoted.items()}
    runs_folder = os.path.join(root, RUNS)
    for name in sorted(os.listdir(runs_folder)) if os.path.isdir(runs_folder) else []:
        date = name.removesuffix(".txt")
        if not re.fullmatch(r"\d{4}-\d\d-\d\d", date):
            raise SystemExit(f"benchmark_page: {RUNS}/{name}: name a run's verdicts by its date, YYYY-MM-DD.txt")
        with open(os.path.join(runs_folder, name), encoding="utf-8") as file:
            for what, (figure, verdict) in read_run(file.read(), goals).items():
                figures.setdefault(what, []).append((date, figure, verdict, "", f"benchmark-figures/runs/{name}"))
    lines = [
        "# Benchmark figures",
        "",
        f"Generated by `tools/docs/benchmark_page.py` from `{GOALS}`, the verdict tables of `./dev bench` runs kept",
        f"in `{RUNS}/` and the figures the docs quote (`{QUOTED}`); do not edit it by hand. Each goal",
        "shows its newest figure with the date it was measured or written down. A quoted range meets its goal",
        "only when both ends do. After a run: `./dev bench | tee docs/benchmark-figures/runs/$(date +%F).txt`,",
        "then `python3 tools/docs/benchmark_page.py`. How the goals are measured is in",
        "[build.md](build.md#commands) (`./dev bench`) and `bench/goals.tsv` itself.",
        "",
        "## Goals",
        "",
        "| goal | limit | figure | verdict | date | source |",
        "|---|---|---|---|---|---|",
    ]
    measured = 0
    for goal in goals:
        entries = sorted(figures.get(goal.what, []), key=lambda entry: entry[0])
        if entries:
            measured += 1
            date, figure, verdict, words, source = entries[-1]
            source = f"[{source}]({source}): {words}" if words else f"[`./dev bench`]({source})"
            lines.append(f"| {goal.what} | {goal.limit_text()} | {figure} | {verdict} | {date} | {source} |")
        else:
            lines.append(f"| {goal.what} | {goal.limit_text()} | - | no figure yet | - | |")
    lines += ["", f"{measured} of {len(goals)} goals have a figure.", ""]
    if others:
        lines += ["## Figures of no goal", "", "| figure | date | page |", "|---|---|---|"]
        lines += [f"| {words} | {date} | [{page}]({page}) |" for date, words, page in sorted(others)]
        lines.append("")
    return "\n".join(lines)


def main():
    return generated_page.run("benchmark_page", __doc__, PAGE, lambda root, _: page_text(root),
                              f"{GOALS}, {RUNS}/ and {QUOTED}")


if __name__ == "__main__":
    sys.exit(main())
