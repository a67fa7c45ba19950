#pragma once
// One consistent reading of the accessibility tree of a whole tab: every frame, in the tab's own process or
// in an out-of-process child target, read in one inspect page session and joined into one canonical node
// list, with the frame tree and topology beside it. Two readings of the tab's facts bracket the capture, so
// a tab that navigated or moved to another window meanwhile is refused rather than returned. No state is
// kept between captures.
#include <chrono>
#include <expected>
#include <functional>

#include "browser_provider/accessibility/capture/browser_ax_canonical_read_result.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

class CorvaneZurireviAXCanonicalCaptureReader {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  explicit CorvaneZurireviAXCanonicalCaptureReader(WallClock wallClock =
                                                       [] { return std::chrono::system_clock::now(); })
      : wallClock_(std::move(wallClock)) {}

  // The capture in its own prepared inspect session on `target`, under `deadline`.
  std::expected<BrowserAXCanonicalReadResult, BrowserProgramFailure> capture(
      PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
      foundation::Clock::TimePoint deadline) const;

  // The capture's body, inside a prepared session.
  std::expected<BrowserAXCanonicalReadResult, BrowserProgramFailure> captureInSession(
      CorvaneZurireviDebuggerPageSession& session) const;

 private:
  WallClock wallClock_;
};

}  // namespace browser_provider
