#!/usr/bin/env bash
# What a cold `.ci/run` costs on a fresh two-core machine, measured on this one: a fresh clone of HEAD
# built and tested on cores 0 and 1 only, with the compiler cache off. Whatever else runs here slows it
# unless it is kept off those two cores (taskset -a -p -c 2-N <pid>). Writes the figures to
# build/figures/two_core_ci.figures, which `./dev bench` reports beside its own:
#   figure two_core_ci build_s|tests_s|total_s|build_job_s|debug_tree_bytes <value>
#   tools/metrics/two_core_ci.sh [--keep]   (--keep leaves the clone for a look at its logs)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
keep="${1:-}"
clone="$(mktemp -d /tmp/two-core-ci.XXXXXX)"
[ "$keep" = "--keep" ] || trap 'rm -rf "$clone"' EXIT
git clone --quiet "$root" "$clone"
cd "$clone"
pinned=(taskset -c 0,1 env CCACHE_DISABLE=1 CI=1)

start=$(date +%s)
"${pinned[@]}" ./dev build >build.log 2>&1 || { tail -40 build.log; echo "two_core_ci: the build failed" >&2; exit 1; }
built=$(date +%s)
# The build is done, so `./dev test` (what .ci/run calls) only runs the tests.
tests_status=0
"${pinned[@]}" ./dev test >test.log 2>&1 || tests_status=$?
finished=$(date +%s)

# A job's compile or link time is its end minus its start in the build's log (milliseconds).
job_seconds=$(awk -F'\t' '!/^#/ { sum += $2 - $1 } END { printf "%.0f", sum / 1000 }' build/debug/.ninja_log)
tree_bytes=$(du -sb build/debug | cut -f1)
mkdir -p "$root/build/figures"
{
  echo "figure two_core_ci build_s $((built - start))"
  echo "figure two_core_ci tests_s $((finished - built))"
  echo "figure two_core_ci total_s $((finished - start))"
  echo "figure two_core_ci build_job_s $job_seconds"
  echo "figure two_core_ci debug_tree_bytes $tree_bytes"
} | tee "$root/build/figures/two_core_ci.figures"
grep -E '^[0-9]+% tests passed|tests failed out of' test.log || true
if [ "$tests_status" -ne 0 ]; then
  grep -A30 'The following tests FAILED' test.log >&2 || true
  echo "two_core_ci: tests failed (figures written; the run is not a green CI run)" >&2
  exit "$tests_status"
fi
