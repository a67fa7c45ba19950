// The locator role library's role query with a name condition over a page of 5,000 elements, timed inside
// chromium with the page's own clock, beside querySelectorAll('*') on the same page: the query walks every
// element once, works out each one's role and names only the buttons.
#include <benchmark/benchmark.h>

#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/locator/page_scripts/role_library/testing/role_library_tab.hpp"

namespace {

using browser_provider::testing::RolePagesBrowser;

// Each expression answers the microseconds its own step took by the page's clock, which counts in steps of
// 0.1 ms: the selection of every element, far shorter, is the mean of 20.
constexpr const char* kRoleQuery = R"((() => {
  const start = performance.now();
  const found = roleLibrary.queryAll(document, 'button[name="Save row 500"s]');
  const elapsed = performance.now() - start;
  if (found.length !== 1) throw new Error(`one button expected, found ${found.length}`);
  return elapsed * 1000;
})())";
constexpr const char* kEveryElement = R"((() => {
  let found = [];
  const start = performance.now();
  for (let round = 0; round < 20; round += 1) found = document.querySelectorAll("*");
  const elapsed = (performance.now() - start) / 20;
  if (found.length < 5000) throw new Error(`5,000 elements expected, found ${found.length}`);
  return elapsed * 1000;
})())";

void RoleQueryOverFiveThousandElementsAgainstSelectingThemAll(benchmark::State& state) {
  auto browser = RolePagesBrowser::start();
  if (!browser) return state.SkipWithError(browser.error().c_str());
  auto tab = (*browser)->open("many_elements.html");
  if (!tab) return state.SkipWithError(tab.error().c_str());
  bool failed = false;
  const auto timed = [&](const char* expression) {
    const auto answer = tab->evaluate(expression);
    if (const auto* microseconds = answer.ifNumber()) return *microseconds;
    if (const auto* whole = answer.ifInteger()) return static_cast<double>(*whole);
    failed = true;
    return 0.0;
  };
  wayfern::bench::measureSideBySide(state, [&] { return timed(kRoleQuery); }, [&] { return timed(kEveryElement); });
  if (failed) state.SkipWithError("a timed step failed in the page");
}
BENCHMARK(RoleQueryOverFiveThousandElementsAgainstSelectingThemAll)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(100));

}  // namespace

BENCHMARK_MAIN();
