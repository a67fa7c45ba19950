// page.visibleText over a tab of 32 frames (the main frame and 31 same-site child frames, the most one
// read evaluates), from the page session's preparation to the encoded result, against the same read of a
// tab of one frame, both in a headless Debian chromium over its debugging pipe in the same run. Goal: the
// 32-frame read under 300 ms (median). The frames are read one after another, each in its own isolated
// world, so the figure grows with the frame count, not with the page's size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/prepared_sessions/frames/testing/chromium_page_connection.hpp"
#include "browser_provider/visible_text/visible_text_reader.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "stand_ins/fixture_pages/fixture_pages_server.hpp"

namespace {

using namespace browser_provider;
using browser_provider::testing::ChromiumDebuggingPipe;
using browser_provider::testing::ChromiumPageConnection;

class VisibleTextTabs {
 public:
  VisibleTextTabs() : browser_(started(profile_)), connection_(*browser_) {
    manyFrames_ = tab("/pages/visible_text_thirty_two_frames.html");
    oneFrame_ = tab("/pages/visible_text_leaf.html");
  }

  // Microseconds of one whole read of the tab; the read must have projected `frames` frames.
  double read(std::int64_t tabID, std::int64_t frames) {
    const BrowserPageTarget target{"instance", "connection", tabID};
    const auto start = std::chrono::steady_clock::now();
    const CorvaneZurireviVisibleTextReader reader(clock_.now() + kVisibleTextReadTime);
    auto result = reader.read(connection_, clock_, target, *invocation_);
    const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (!result) throw std::runtime_error("the read failed: " + result.error().code());
    const auto* projected = result->find("truncation")->find("projectedFrameCount");
    if (projected == nullptr || *projected != foundation::Json(frames)) {
      throw std::runtime_error("the read projected another number of frames");
    }
    return elapsed;
  }

  std::int64_t manyFrames() const { return manyFrames_; }
  std::int64_t oneFrame() const { return oneFrame_; }

 private:
  static ChromiumDebuggingPipe started(const foundation::testing::TemporaryDirectory& profile) {
    auto browser = ChromiumDebuggingPipe::start(profile.path());
    if (!browser) throw std::runtime_error("no chromium: " + browser.error());
    return std::move(*browser);
  }

  std::int64_t tab(const std::string& path) {
    auto opened = connection_.openTab(pages_.url(stand_ins::kFixtureSiteA, path));
    if (!opened) throw std::runtime_error("no tab: " + opened.error());
    return *opened;
  }

  foundation::testing::TemporaryDirectory profile_;
  std::optional<ChromiumDebuggingPipe> browser_;
  ChromiumPageConnection connection_;
  stand_ins::FixturePagesServer pages_{foundation::testing::buildPath("STAND_IN_FIXTURE_PAGES")};
  foundation::SystemClock clock_;
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
  std::int64_t manyFrames_ = 0;
  std::int64_t oneFrame_ = 0;
};

void VisibleTextOfThirtyTwoFramesAgainstOneFrame(benchmark::State& state) {
  VisibleTextTabs tabs;
  wayfern::bench::measureSideBySide(
      state, [&] { return tabs.read(tabs.manyFrames(), 32); }, [&] { return tabs.read(tabs.oneFrame(), 1); });
}
BENCHMARK(VisibleTextOfThirtyTwoFramesAgainstOneFrame)
    ->Iterations(wayfern::bench::measuredOrShort(30))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
