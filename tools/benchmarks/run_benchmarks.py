#!/usr/bin/env python3
"""Runs each benchmark of a Google Benchmark program in a process of its own, under the desktop session
keeper, and fails when one crashes, ends with a failure status or reports an error.

  run_benchmarks.py --keeper KEEPER --program PROGRAM [--part K/N] [--figures DIR] [-- ARGUMENTS...]

A benchmark is a family of the program's list: the name before its first "/", with all its arguments. In
one process a benchmark measured what the one before left behind (memory, threads, a desktop), and one
crashed on it, so each gets its own, as `./dev bench` measures them. --part K/N runs every Nth benchmark
of the list from the Kth on (the suite's entries share a large program so); --figures writes each one's
figures to DIR/<benchmark>.json. ARGUMENTS go to every run. Benchmarks that fail are named on standard
error, and the run goes on to the next.
"""

import argparse
import pathlib
import subprocess
import sys

# Google Benchmark's console line of a benchmark that skipped with an error; its status stays 0.
ERROR_MARK = "ERROR OCCURRED"


def part_of(text):
    index, _, count = text.partition("/")
    if not (index.isdigit() and count.isdigit() and 1 <= int(index) <= int(count)):
        raise argparse.ArgumentTypeError(f"a part is K/N with 1 <= K <= N, not '{text}'")
    return int(index), int(count)


def benchmarks_of(program):
    listed = subprocess.run([program, "--benchmark_list_tests"], capture_output=True, text=True, check=False)
    if listed.returncode != 0:
        sys.exit(f"run_benchmarks: {program} could not list its benchmarks (status {listed.returncode}):\n"
                 f"{listed.stderr}")
    families = []
    for line in listed.stdout.splitlines():
        family = line.split("/", 1)[0].strip()
        if family and family not in families:
            families.append(family)
    return families


def failure_of(run):
    """Why the run failed, or None."""
    if run.returncode < 0:
        return f"it was ended by signal {-run.returncode}"
    if run.returncode != 0:
        return f"it ended with status {run.returncode}"
    errors = [line.strip() for line in run.stdout.splitlines() if ERROR_MARK in line]
    if errors:
        return "it reported: " + "; ".join(errors)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--keeper", required=True, help="the desktop session keeper program")
    parser.add_argument("--program", required=True, help="the Google Benchmark program")
    parser.add_argument("--part", type=part_of, default=(1, 1), help="K/N: every Nth benchmark from the Kth")
    parser.add_argument("--figures", type=pathlib.Path, help="folder for each benchmark's figures (JSON)")
    parser.add_argument("arguments", nargs="*", help="arguments for every run, after --")
    options = parser.parse_args()

    index, count = options.part
    families = benchmarks_of(options.program)[index - 1::count]
    if not families:
        sys.exit(f"run_benchmarks: {options.program} lists no benchmark for part {index}/{count}")
    failed = []
    for family in families:
        command = [options.keeper, "--no-display", "--", options.program, f"--benchmark_filter=^{family}(/|$)"]
        if options.figures:
            command += [f"--benchmark_out={options.figures / family}.json", "--benchmark_out_format=json"]
        run = subprocess.run(command + options.arguments, stdout=subprocess.PIPE, text=True, check=False)
        sys.stdout.write(run.stdout)
        sys.stdout.flush()
        why = failure_of(run)
        if why:
            failed.append(family)
            print(f"run_benchmarks: {family} of {pathlib.Path(options.program).name} failed: {why}", file=sys.stderr)
    print(f"run_benchmarks: {len(families) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
