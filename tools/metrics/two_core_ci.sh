#!/usr/bin/env bash
# What a cold `.ci/run` costs on a fresh two-core machine, measured on this one: a fresh clone of HEAD
# built and tested on cores 0 and 1 only, with the compiler cache off and pointed at an empty folder of
# its own: ccache's statistics are the machine's, so a hit rate read there says nothing of this run, and
# the folder left empty at the end shows that nothing was cached or read. Whatever else runs here slows it
# unless it is kept off those two cores (taskset -a -p -c 2-N <pid>). Writes the figures to
# build/figures/two_core_ci.figures, which `./dev bench` reports beside its own, and the run's long tests
# to build/figures/long_tests.txt:
#   figure two_core_ci build_s|tests_s|total_s|build_job_s|debug_tree_bytes|tests_cpu_s|floor_s|idle_share <value>
#   tools/metrics/two_core_ci.sh [--keep]   (--keep leaves the clone for a look at its logs)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
keep="${1:-}"
clone="$(mktemp -d /tmp/two-core-ci.XXXXXX)"
[ "$keep" = "--keep" ] || trap 'rm -rf "$clone"' EXIT
# As a checkout's folders are: the peer checks' tests start the build's programs as another user.
chmod 755 "$clone"
git clone --quiet "$root" "$clone/source"
cd "$clone/source"
cache="$clone/ccache"
mkdir "$cache"
pinned=(taskset -c 0,1 env CCACHE_DISABLE=1 CCACHE_DIR="$cache" CI=1)

# Seconds cores 0 and 1 have been busy since boot (user, nice, system, interrupts, steal; /proc/stat counts
# hundredths of a second).
busy_seconds() {
  awk '/^cpu[01] / { busy += $2 + $3 + $4 + $7 + $8 + $9 } END { printf "%.0f", busy / 100 }' /proc/stat
}

start=$(date +%s) start_busy=$(busy_seconds)
"${pinned[@]}" ./dev build >build.log 2>&1 || { tail -40 build.log; echo "two_core_ci: the build failed" >&2; exit 1; }
built=$(date +%s) built_busy=$(busy_seconds)
# The build is done, so `./dev test` (what .ci/run calls) only runs the tests.
tests_status=0
"${pinned[@]}" ./dev test >test.log 2>&1 || tests_status=$?
finished=$(date +%s) finished_busy=$(busy_seconds)

shopt -s nullglob dotglob
cached=("$cache"/*)
if [ ${#cached[@]} -ne 0 ]; then
  echo "two_core_ci: the compiler cache was used ($cache is not empty): the figures are not of a cold build" >&2
  exit 1
fi
# A job's compile or link time is its end minus its start in the build's log (milliseconds). A job with
# several outputs has a line for each, alike but for the output's name.
job_seconds=$(awk -F'\t' '!/^#/ && !seen[$1 FS $2 FS $5]++ { sum += $2 - $1 } END { printf "%.0f", sum / 1000 }' \
  build/debug/.ninja_log)
tree_bytes=$(du -sb build/debug | cut -f1)
mkdir -p "$root/build/figures"
{
  echo "figure two_core_ci build_s $((built - start))"
  echo "figure two_core_ci tests_s $((finished - built))"
  echo "figure two_core_ci total_s $((finished - start))"
  echo "figure two_core_ci build_job_s $job_seconds"
  echo "figure two_core_ci debug_tree_bytes $tree_bytes"
  # The least the run can take on two cores: all the work it gave them, shared by both.
  echo "figure two_core_ci tests_cpu_s $((finished_busy - built_busy))"
  echo "figure two_core_ci floor_s $(((finished_busy - start_busy) / 2))"
  awk -v busy=$((finished_busy - start_busy)) -v wall=$((finished - start)) \
    'BEGIN { printf "figure two_core_ci idle_share %.3f\n", 1 - busy / (2 * wall) }'
} | tee "$root/build/figures/two_core_ci.figures"
# The tests that took seconds in this run, for `./dev test` to start first in a fresh build folder: copied
# over tools/metrics/long_tests.txt, they keep that order up to date. (A name with spaces, of a test with
# parameters, is one CTest cannot read back from its own file.)
awk '/^---$/ { exit } NF == 3 && $3 >= 5' build/debug/Testing/Temporary/CTestCostData.txt \
  >"$root/build/figures/long_tests.txt"
grep -E '^[0-9]+% tests passed|tests failed out of' test.log || true
if [ "$tests_status" -ne 0 ]; then
  grep -A30 'The following tests FAILED' test.log >&2 || true
  echo "two_core_ci: tests failed (figures written; the run is not a green CI run)" >&2
  exit "$tests_status"
fi
