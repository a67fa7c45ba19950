// One strict role-locator resolution on a page of 5,000 elements, through a prepared page session to
// Debian's chromium, beside a bare Runtime.evaluate("1") on the same tab in the same session: the
// resolution creates its world, sends the whole page script with the role library, reads the element's
// remote object, its node and its accessibility identity, and checks the main frame before and after.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/locator/resolution/locator_element_resolution.hpp"
#include "browser_provider/prepared_sessions/frames/testing/chromium_page_connection.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "stand_ins/fixture_pages/fixture_pages_server.hpp"

namespace {

using namespace browser_provider;
using Session = CorvaneZurireviDebuggerPageSession;

void RoleLocatorResolutionOnFiveThousandElementsAgainstABareEvaluate(benchmark::State& state) {
  foundation::testing::TemporaryDirectory profile;
  auto browser = testing::ChromiumDebuggingPipe::start(profile.path());
  if (!browser) return state.SkipWithError(browser.error().c_str());
  stand_ins::FixturePagesServer pages(std::filesystem::path(foundation::testing::buildPath("STAND_IN_FIXTURE_PAGES")) /
                                      "roles");
  testing::ChromiumPageConnection connection(*browser);
  auto tab = connection.openTab(pages.url(stand_ins::kFixtureSiteA, "/pages/many_elements.html"));
  if (!tab) return state.SkipWithError(tab.error().c_str());
  foundation::SystemClock clock;
  const BrowserPageTarget target{"instance", "connection", *tab};
  const BrowserLocatorPlan plan{
      *decodeBrowserProgramJSON(R"({"kind":"role","role":"button","name":"Save row 500","exact":true})")};
  Session session(connection, clock, target, CorvaneZurireviPageOperation::wait,
                  clock.now() + std::chrono::minutes(10));
  std::optional<std::string> failure;
  auto ran = runPrepared(session, [&](Session& prepared) -> std::expected<void, BrowserProgramFailure> {
    const auto resolution = [&] {
      auto located = resolveLocatorElement(prepared, target, "browser.locator.click", plan,
                                           clock.now() + std::chrono::seconds(5));
      if (!located) failure = located.error().code();
    };
    const auto bare = [&] {
      auto answer = prepared.sendCommand("Runtime.evaluate", foundation::JsonObject{{"expression", "1"}});
      if (!answer) failure = answer.error().code();
    };
    wayfern::bench::timeSideBySide(state, resolution, bare);
    return {};
  });
  if (!ran) failure = ran.error().code();
  if (failure) state.SkipWithError(failure->c_str());
}
BENCHMARK(RoleLocatorResolutionOnFiveThousandElementsAgainstABareEvaluate)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(60));

}  // namespace

BENCHMARK_MAIN();
