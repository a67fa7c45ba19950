#!/usr/bin/env python3
"""The benchmark run over a stand-in benchmark program, under the real desktop session keeper: each
benchmark runs once in a process of its own, one that crashes and one that reports an error are both named
with why, the benchmarks after them still run, and the run fails; a part runs its share of the list alone.

  run_benchmarks_test.py KEEPER
"""

import os
import pathlib
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
KEEPER = None

# A Google Benchmark program as the run meets it: it lists its benchmarks (two with arguments), and run with
# a filter it records the filter and its arguments, then passes, reports an error on its console line (its
# status stays 0) or crashes, as the benchmark's name says.
STAND_IN = r'''#!/usr/bin/env python3
import os, signal, sys
listing = ["Measured/8", "Measured/64", "Erring", "Crashing/iterations:3", "Last"]
if "--benchmark_list_tests" in sys.argv:
    print("\n".join(listing))
    sys.exit(0)
family = next(a for a in sys.argv if a.startswith("--benchmark_filter=")).split("=", 1)[1][1:].split("(")[0]
with open(os.environ["STAND_IN_RECORD"], "a") as record:
    record.write(" ".join([family] + [a for a in sys.argv[1:] if not a.startswith("--benchmark_filter=")]) + "\n")
if family == "Erring":
    print("Erring/iterations:1 ERROR OCCURRED: 'the peer did not answer'")
elif family == "Crashing":
    sys.stdout.flush()
    os.kill(os.getpid(), signal.SIGSEGV)
else:
    print(f"{family}  12 ms  3 ms  1")
'''


class BenchmarkRunTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.program = pathlib.Path(self.scratch.name) / "stand_in_bench"
        self.program.write_text(STAND_IN)
        self.program.chmod(self.program.stat().st_mode | stat.S_IXUSR)
        self.record = pathlib.Path(self.scratch.name) / "record"
        self.record.touch()

    def tearDown(self):
        self.scratch.cleanup()

    def run_benchmarks(self, *options):
        return subprocess.run(
            [sys.executable, "-B", str(HERE / "run_benchmarks.py"), "--keeper", KEEPER, "--program", str(self.program),
             *options], capture_output=True, text=True, env={**os.environ, "STAND_IN_RECORD": str(self.record)})

    def test_each_benchmark_runs_alone_and_the_failures_are_named_with_why(self):
        run = self.run_benchmarks("--figures", self.scratch.name, "--", "--benchmark_min_time=0.001")

        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        figures = pathlib.Path(self.scratch.name)
        self.assertEqual(self.record.read_text().splitlines(), [
            f"{family} --benchmark_out={figures / family}.json --benchmark_out_format=json --benchmark_min_time=0.001"
            for family in ("Measured", "Erring", "Crashing", "Last")])
        self.assertIn("Erring of stand_in_bench failed: it reported: Erring/iterations:1 ERROR OCCURRED: "
                      "'the peer did not answer'", run.stderr)
        self.assertIn("Crashing of stand_in_bench failed:", run.stderr)
        self.assertNotIn("Measured of", run.stderr)
        self.assertNotIn("Last of", run.stderr)
        self.assertIn("Last  12 ms", run.stdout)
        self.assertIn("run_benchmarks: 2 passed, 2 failed", run.stdout)

    def test_a_part_runs_its_share_of_the_list(self):
        cases = [("1/2", ["Measured", "Crashing"], 1), ("2/2", ["Erring", "Last"], 1), ("2/3", ["Erring"], 1),
                 ("3/3", ["Crashing"], 1), ("1/4", ["Measured"], 0), ("4/4", ["Last"], 0)]
        for part, families, status in cases:
            with self.subTest(part=part):
                self.record.write_text("")
                run = self.run_benchmarks("--part", part)

                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                self.assertEqual([line.split()[0] for line in self.record.read_text().splitlines()], families)

    def test_a_part_past_the_list_or_out_of_form_is_refused(self):
        for part in ("6/6", "0/2", "3/2", "two"):
            with self.subTest(part=part):
                run = self.run_benchmarks("--part", part)

                self.assertEqual(run.returncode, 2 if part != "6/6" else 1, run.stdout + run.stderr)
                self.assertEqual(self.record.read_text(), "")


if __name__ == "__main__":
    KEEPER = sys.argv.pop(1)
    unittest.main()
