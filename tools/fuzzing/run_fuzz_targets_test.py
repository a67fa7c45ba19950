#!/usr/bin/env python3
"""The fuzz run over a small CMake project of its own: a target that does not compile and one that
crashes are both reported, the target after them still runs, and the run fails with all of it."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent

# Stand-ins of libFuzzer programs: they report their arguments and figures on standard error, as libFuzzer
# reports its run.
CLEAN = r"""
#include <stdio.h>
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) fprintf(stderr, "argument: %s\n", argv[i]);
  fprintf(stderr, "stat::number_of_executed_units: 4321\nstat::average_exec_per_sec:     72\n");
  return 0;
}
"""
CRASHING = r"""
#include <stdio.h>
int main(void) { fprintf(stderr, "==1==ERROR: AddressSanitizer: heap-use-after-free\n"); return 1; }
"""
BROKEN = "int main(void) { return undeclared_value; }\n"


def configured_project(scratch, declarations, programs):
    """A source tree whose fuzz/CMakeLists.txt holds `declarations`, configured in a build folder."""
    source = pathlib.Path(scratch) / "source"
    build = pathlib.Path(scratch) / "build"
    (source / "fuzz").mkdir(parents=True)
    (source / "CMakeLists.txt").write_text(
        "cmake_minimum_required(VERSION 3.20)\nproject(fuzz_run C)\nadd_subdirectory(fuzz)\n")
    (source / "fuzz" / "CMakeLists.txt").write_text(
        "function(ct_fuzz_target name)\n  add_executable(${name}_fuzz ${name}.c)\nendfunction()\n" + declarations)
    for name, text in programs.items():
        (source / "fuzz" / f"{name}.c").write_text(text)
        (source / "fuzz" / "corpus" / name).mkdir(parents=True)
    subprocess.run(["cmake", "-S", str(source), "-B", str(build)], check=True, stdout=subprocess.DEVNULL)
    return source, build


def fuzz_run(source, build, seconds):
    return subprocess.run([sys.executable, "-B", str(HERE / "run_fuzz_targets.py"), "--source", str(source),
                           "--build", str(build), "--seconds", str(seconds)], capture_output=True, text=True)


class FuzzRunTest(unittest.TestCase):
    def test_every_target_runs_and_the_failures_are_listed(self):
        with tempfile.TemporaryDirectory() as scratch:
            source, build = configured_project(
                scratch, "ct_fuzz_target(broken)\nct_fuzz_target(crashing)\nif(TRUE)\n  ct_fuzz_target(clean)\nendif()\n",
                {"broken": BROKEN, "crashing": CRASHING, "clean": CLEAN})
            run = fuzz_run(source, build, 7)

            self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
            self.assertIn("dev: broken_fuzz did not build", run.stderr)
            self.assertIn("undeclared_value", run.stdout)
            self.assertIn("dev: crashing_fuzz failed with status 1", run.stderr)
            self.assertIn("heap-use-after-free", run.stdout)
            self.assertIn("dev: 2 of 3 fuzz targets failed: broken_fuzz crashing_fuzz", run.stderr)
            table = run.stdout[run.stdout.index("\ntarget"):].splitlines()
            self.assertEqual([line.split()[:2] for line in table[2:]],
                             [["broken_fuzz", "did"], ["crashing_fuzz", "failed"], ["clean_fuzz", "clean"]])
            self.assertEqual(table[-1].split()[2:], ["4321", "72"])
            # The target after the failures ran for the time given, on its scratch corpus and then its seeds.
            arguments = [line.removeprefix("argument: ") for line in (build / "clean_fuzz.log").read_text().splitlines()
                         if line.startswith("argument: ")]
            self.assertIn("-max_total_time=7", arguments)
            self.assertEqual(arguments[-2:], [str(build / "corpus" / "clean"), str(source / "fuzz" / "corpus" / "clean")])

    def test_a_run_of_clean_targets_passes(self):
        with tempfile.TemporaryDirectory() as scratch:
            source, build = configured_project(scratch, "ct_fuzz_target(clean)\n", {"clean": CLEAN})
            run = fuzz_run(source, build, 1)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertNotIn("failed", run.stderr)


if __name__ == "__main__":
    unittest.main()
