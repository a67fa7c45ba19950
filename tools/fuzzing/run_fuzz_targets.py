#!/usr/bin/env python3
"""Builds and runs every fuzz target fuzz/CMakeLists.txt declares, each for a bounded time on a scratch
copy of its corpus (what `./dev fuzz` does). A target that fails to build, crashes or fails a check is
reported and the others still run; the run ends with each target's figures and fails when any failed.

usage: run_fuzz_targets.py --source ROOT --build DIR [--seconds N]
"""
import argparse
import pathlib
import re
import subprocess
import sys

# One declared inside a condition is indented.
DECLARATION = re.compile(r"^\s*ct_fuzz_target\((\w+)", re.MULTILINE)
FIGURE = re.compile(r"^stat::(number_of_executed_units|average_exec_per_sec):\s*(\d+)", re.MULTILINE)


def declared_targets(source):
    return [name + "_fuzz" for name in DECLARATION.findall((source / "fuzz" / "CMakeLists.txt").read_text())]


def lines_of(path, pattern=None, last=None):
    lines = path.read_text(errors="replace").splitlines()
    if pattern:
        lines = [line for line in lines if re.search(pattern, line)]
    return lines[-last:] if last else lines


def build(target, build_dir):
    log = build_dir / f"{target}.build.log"
    with log.open("w") as out:
        built = subprocess.run(["cmake", "--build", str(build_dir), "--target", target], stdout=out,
                               stderr=subprocess.STDOUT).returncode == 0
    if not built:
        print("\n".join(lines_of(log, r"error|FAILED")[:20]))
        print(f"dev: {target} did not build (all of it in {log})", file=sys.stderr)
    return built


def run(target, name, source, build_dir, seconds):
    corpus = build_dir / "corpus" / name
    corpus.mkdir(parents=True, exist_ok=True)
    artifacts = build_dir / "artifacts"
    artifacts.mkdir(exist_ok=True)
    log = build_dir / f"{target}.log"
    print(f"dev: fuzzing {target} for {seconds}s", flush=True)
    # A crash leaves its input as build/fuzz/artifacts/<target>-crash-<digest>.
    with log.open("w") as err:
        status = subprocess.run(
            [str(build_dir / "fuzz" / target), f"-max_total_time={seconds}", "-rss_limit_mb=2048", "-max_len=8192",
             "-timeout=10", "-print_final_stats=1", f"-artifact_prefix={artifacts}/{target}-", str(corpus),
             str(source / "fuzz" / "corpus" / name)], stdout=subprocess.DEVNULL, stderr=err).returncode
    figures = dict(FIGURE.findall(log.read_text(errors="replace")))
    if status != 0:
        print("\n".join(lines_of(log, last=40)))
        print(f"dev: {target} failed with status {status} (all of it in {log})", file=sys.stderr)
    return status == 0, figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--build", type=pathlib.Path, required=True)
    parser.add_argument("--seconds", type=int, default=60)
    arguments = parser.parse_args()
    rows, failed = [], []
    for target in declared_targets(arguments.source):
        if not build(target, arguments.build):
            rows.append((target, "did not build", "", ""))
            failed.append(target)
            continue
        passed, figures = run(target, target.removesuffix("_fuzz"), arguments.source, arguments.build,
                              arguments.seconds)
        rows.append((target, "clean" if passed else "failed", figures.get("number_of_executed_units", "?"),
                     figures.get("average_exec_per_sec", "?")))
        if not passed:
            failed.append(target)
    width = max((len(row[0]) for row in rows), default=0)
    print(f"\n{'target':<{width}}  {'outcome':<13}  {'executions':>10}  {'per second':>10}")
    for target, outcome, executions, rate in rows:
        print(f"{target:<{width}}  {outcome:<13}  {executions:>10}  {rate:>10}")
    if failed:
        print(f"dev: {len(failed)} of {len(rows)} fuzz targets failed: {' '.join(failed)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
