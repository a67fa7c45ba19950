#pragma once
// The page inspector: one capture of a tab's main-frame document (frame tree, full accessibility tree,
// DOM snapshot, frame tree again) checked to be of one document, projected, and kept as the tab's revision
// in the tool call only when the encoded result fits the transport budget.
#include <chrono>
#include <expected>
#include <string_view>

#include "browser_provider/page_inspect/projector/capture_text_reading.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

// The DevTools answers one capture reads, all of one main-frame document: the accessibility tree's nodes
// as read from its text (or why they could not be), and the DOM snapshot's checked text.
struct PageInspectCaptureSource {
  BrowserPageMainFrame mainFrame;
  std::expected<page_inspect::ReceivedAXNodes, BrowserProgramFailure> accessibilityNodes;
  BrowserProgramJSONText domSnapshot;
};

// The source of a capture whose two whole-page answers are `accessibilityTree` and `domSnapshot`.
PageInspectCaptureSource pageInspectCaptureSource(BrowserPageMainFrame mainFrame, std::string_view accessibilityTree,
                                                  BrowserProgramJSONText domSnapshot);

class CorvaneZurireviPageInspector {
 public:
  static constexpr std::chrono::seconds kInspectionTime{25};

  explicit CorvaneZurireviPageInspector(foundation::Clock::TimePoint deadline) : deadline_(deadline) {}
  foundation::Clock::TimePoint deadline() const { return deadline_; }

  // The capture's page reads, inside the prepared session; the accessibility tree is read from its text
  // while the DOM snapshot is on its way.
  static std::expected<PageInspectCaptureSource, BrowserProgramFailure> readCaptureSource(
      CorvaneZurireviDebuggerPageSession& session);
  // The reads projected into the result, taken apart on the way; the revision is kept only once the result
  // is known to fit.
  static std::expected<BrowserProgramJSONValue, BrowserProgramFailure> projectCapture(
      PageInspectCaptureSource source, const BrowserPageTarget& target, bool disableDiffing,
      BrowserProgramInvocationContext& invocation);

  // The whole inspection: the reads in a prepared session of this inspector's deadline, then the projection.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> captureInspection(
      PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
      bool disableDiffing, BrowserProgramInvocationContext& invocation) const;

 private:
  foundation::Clock::TimePoint deadline_;
};

// "browser.page.inspect" on the tab `target`, within 25 seconds.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> inspectPageCapture(
    PageSessionConnection& connection, const foundation::Clock& clock, const BrowserPageTarget& target,
    bool disableDiffing, BrowserProgramInvocationContext& invocation);

}  // namespace browser_provider
