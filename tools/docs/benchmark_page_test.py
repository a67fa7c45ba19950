#!/usr/bin/env python3
"""What benchmark_page.py reads of a `./dev bench` verdict table and of the quoted figures, and what it
makes of them, on trees in temporary folders."""

import contextlib
import io
import json
import os
import subprocess
import sys
import tempfile
import unittest
import unittest.mock

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchmark_page as page  # noqa: E402

GOALS = [
    "# issue, goal, run, counter, comparison, limit, scale, unit, baseline",
    "3\tstrict scan of one 1 MiB notification\tScan\tratio\t<=\t1.3\t1\tx\tbaseline_us:0.001:ms",
    "19\tlaunch to the first window mapped (median)\tLaunch\tfigure_us\t<\t600\t0.001\tms\tbaseline_us",
    "38\tidle CPU of 20 controllers on 20 still windows, a goal text longer than the sixty-two columns"
    "\tIdle\tshare\t<\t1\t100\t% of a core\t-",
    "45\trecognition: its first call\tFirst\tfirst_ms\t-\t-\t1\tms\tbaseline_ms",
    "23\tstreamed throughput, share of direct\tThroughput\tshare\t>=\t0.8\t1\tx\t-",
    "66\theap allocations per placement\tPlacement\tallocations\t<=\t0\t1\tallocations\t=0 (none expected)",
]


def verdict_line(goal, figure, baseline, limit, verdict):
    """One line as bench/bench_verdicts.cpp prints it."""
    return "%-6s %-62s %-14s %-14s %-14s %s" % ("1", goal, figure, baseline, limit, verdict)


RUN = "\n".join([
    "",
    "%-6s %-62s %-14s %-14s %-14s %s" % ("issue", "goal", "figure", "baseline", "limit", "verdict"),
    verdict_line("strict scan of one 1 MiB notification", "1.21 x", "3.5 ms", "<= 1.3 x", "met"),
    verdict_line("launch to the first window mapped (median)", "-", "-", "< 600 ms", "not measured"),
    verdict_line("idle CPU of 20 controllers on 20 still windows, a goal text longer than the sixty-two columns",
                 "1.4 % of a core", "-", "< 1 % of a core", "MISSED"),
    verdict_line("recognition: its first call", "2100 ms", "900 ms", "-", "reported"),
    verdict_line("heap allocations per placement", "0 allocations", "0 (none expected)", "<= 0 allocations", "met"),
    "",
    "4 goals met, 1 missed, 1 not measured in this run",
])


class Tree:
    def __init__(self, test, quoted, runs=None):
        folder = tempfile.TemporaryDirectory()
        test.addCleanup(folder.cleanup)
        self.root = folder.name
        self.write("bench/goals.tsv", "\n".join(GOALS) + "\n")
        self.write(page.QUOTED, "# date, goal, value, words, page\n" + "".join("\t".join(q) + "\n" for q in quoted))
        for name, text in (runs or {}).items():
            self.write(f"{page.RUNS}/{name}", text)

    def write(self, relative, text):
        path = os.path.join(self.root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)

    def check(self):
        arguments = ["benchmark_page.py", "--root", self.root, "--check"]
        errors = io.StringIO()
        with unittest.mock.patch.object(sys, "argv", arguments), contextlib.redirect_stderr(errors), \
                contextlib.redirect_stdout(io.StringIO()):
            return page.main(), errors.getvalue()


class ReadingARun(unittest.TestCase):
    def test_each_measured_goal_gives_its_figure_and_verdict(self):
        found = page.read_run(RUN, page.read_goals_from(GOALS))
        self.assertEqual(found, {
            "strict scan of one 1 MiB notification": ("1.21 x", "met"),
            "idle CPU of 20 controllers on 20 still windows, a goal text longer than the sixty-two columns":
                ("1.4 % of a core", "MISSED"),
            "recognition: its first call": ("2100 ms", "reported"),
            "heap allocations per placement": ("0 allocations", "met"),
        })


class TheRealVerdictTable(unittest.TestCase):
    """The table bench/bench_verdicts.cpp prints, read back: the program's path comes in
    CT_BENCH_VERDICTS (CTest sets it)."""

    @unittest.skipUnless(os.environ.get("CT_BENCH_VERDICTS"), "CT_BENCH_VERDICTS names no verdicts program")
    def test_what_the_program_prints_is_read_back_goal_by_goal(self):
        tree = Tree(self, [])
        figures = os.path.join(tree.root, "figures")
        tree.write("figures/scan.json", json.dumps({"benchmarks": [
            {"name": "Scan", "ratio": 1.21, "baseline_us": 3500, "time_unit": "ns", "real_time": 10, "cpu_time": 10},
            {"name": "Idle", "share": 0.014, "time_unit": "ns", "real_time": 10, "cpu_time": 10},
            {"name": "First", "first_ms": 2100, "baseline_ms": 900, "time_unit": "ns", "real_time": 1, "cpu_time": 1},
            {"name": "Placement", "allocations": 0, "time_unit": "ns", "real_time": 40, "cpu_time": 40},
        ]}))
        tree.write("figures/launch.figures", "figure Launch figure_us 210000\nfigure Launch baseline_us 90000\n")
        printed = subprocess.run([os.environ["CT_BENCH_VERDICTS"], os.path.join(tree.root, "bench/goals.tsv"), figures],
                                 capture_output=True, text=True, check=True).stdout
        self.assertEqual(page.read_run(printed, page.read_goals_from(GOALS)), {
            "strict scan of one 1 MiB notification": ("1.21 x", "met"),
            "launch to the first window mapped (median)": ("210 ms", "met"),
            "idle CPU of 20 controllers on 20 still windows, a goal text longer than the sixty-two columns":
                ("1.4 % of a core", "MISSED"),
            "recognition: its first call": ("2100 ms", "reported"),
            "heap allocations per placement": ("0 allocations", "met"),
        }, printed)
        # A stated floor is printed as it stands, in the baseline's column.
        self.assertRegex(printed, r"heap allocations per placement\s+0 allocations\s+0 \(none expected\)\s+<= 0 allocations")


class QuotedVerdicts(unittest.TestCase):
    def test_a_quoted_value_against_its_goal(self):
        goals = {goal.what: goal for goal in page.read_goals_from(GOALS)}
        launch, share = goals["launch to the first window mapped (median)"], goals["streamed throughput, share of direct"]
        cases = [
            ("a figure under an upper limit", launch, "210", "met"),
            ("a figure over it", launch, "700", "MISSED"),
            ("a range with both ends under", launch, "150-250", "met"),
            ("a range across the limit", launch, "550-650", "partly met"),
            ("a range under a lower limit", share, "0.6-0.7", "MISSED"),
            ("a bound below an upper limit", launch, "<600", "met"),
            ("a bound above it says nothing", launch, "<700", "-"),
            ("a bound against a lower limit says nothing", share, "<0.9", "-"),
            ("no value", launch, "-", "-"),
            ("a goal that only reports", goals["recognition: its first call"], "2000", "reported"),
        ]
        for name, goal, value, verdict in cases:
            with self.subTest(name):
                self.assertEqual(page.quoted_verdict(value, goal), verdict)


class ThePage(unittest.TestCase):
    QUOTE = ("2026-12-19", "strict scan of one 1 MiB notification", "1.5", "about 1.5x", "agent-runtime.md")

    def test_each_goal_shows_its_newest_figure_and_figures_of_no_goal_follow(self):
        tree = Tree(self, [self.QUOTE, ("2026-12-18", "-", "-", "a clone built in about 2 minutes", "build.md")],
                    {"2026-12-20.txt": RUN})
        text = page.page_text(tree.root)
        self.assertIn("| strict scan of one 1 MiB notification | <= 1.3 x | 1.21 x | met | 2026-12-20 | "
                      "[`./dev bench`](benchmark-figures/runs/2026-12-20.txt) |", text)
        self.assertIn("| launch to the first window mapped (median) | < 600 ms | - | no figure yet | - | |", text)
        self.assertIn("| a clone built in about 2 minutes | 2026-12-18 | [build.md](build.md) |", text)

    def test_a_quote_newer_than_the_run_is_shown(self):
        tree = Tree(self, [("2026-12-21",) + self.QUOTE[1:]], {"2026-12-20.txt": RUN})
        self.assertIn("| 1.5 x | MISSED | 2026-12-21 | [agent-runtime.md](agent-runtime.md): about 1.5x |",
                      page.page_text(tree.root))

    def test_the_check_rejects_a_page_the_inputs_no_longer_make_and_accepts_a_current_one(self):
        tree = Tree(self, [self.QUOTE])
        tree.write(page.PAGE, page.page_text(tree.root))
        self.assertEqual(tree.check()[0], 0)
        tree.write("bench/goals.tsv", "\n".join(GOALS + ["5\ta new goal\tNew\tx\t<\t2\t1\tus\t-"]) + "\n")
        status, errors = tree.check()
        self.assertEqual(status, 1)
        self.assertIn("docs/benchmarks.md is not what", errors)
        self.assertIn("run `python3 tools/docs/benchmark_page.py`", errors)

    def test_inputs_it_cannot_place_are_refused_with_their_line(self):
        judged_twice = Tree(self, [])
        judged_twice.write("bench/goals.tsv", "\n".join(GOALS + ["3\tthe same scan, an older limit\tScan\tratio\t<=\t2\t1\tx\t-"]))
        cases = [
            ("one issue's goal on a figure twice", judged_twice,
             "bench/goals.tsv:8: issue 3 already sets a goal on Scan ratio at line 2: keep one of the two"),
            ("a quote of no goal", Tree(self, [("2026-12-19", "a goal nobody set", "1", "words", "x.md")]),
             'docs/benchmark-figures/quoted.tsv:2: no goal of bench/goals.tsv reads "a goal nobody set"'),
            ("a short quote line", Tree(self, [("2026-12-19", "-", "words")]), "docs/benchmark-figures/quoted.tsv:2: write"),
            ("a run not named by its date", Tree(self, [self.QUOTE], {"latest.txt": RUN}), "runs/latest.txt: name a run"),
        ]
        for name, tree, message in cases:
            with self.subTest(name), self.assertRaises(SystemExit) as refusal:
                page.page_text(tree.root)
            self.assertIn(message, str(refusal.exception))


if __name__ == "__main__":
    unittest.main()
