#pragma once
// page.visibleText: the text a person sees in a tab's viewport, frame by frame (the main frame first, at most
// 32), within one budget of 20,000 characters and 200 elements for the whole read. A child frame the tab's
// debugger session cannot reach is listed as unavailable; the read stops at the first frame that was cut
// short; a frame list that changed while it ran fails it. The blocks are recorded as a visible-text
// snapshot of the tool call, so later calls can name them, unless the result is too large to carry back.
#include <chrono>
#include <cstdint>
#include <expected>
#include <vector>

#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"
#include "browser_provider/visible_text/visible_text_result.hpp"

namespace browser_provider {

inline constexpr std::size_t kVisibleTextMaximumFrames = 32;
inline constexpr std::chrono::seconds kVisibleTextReadTime{25};
// An encoded result larger than this cannot be carried back to the program.
inline constexpr std::uint64_t kVisibleTextTransportBytes = 917'504;

class CorvaneZurireviVisibleTextReader {
 public:
  using TimePoint = foundation::Clock::TimePoint;
  explicit CorvaneZurireviVisibleTextReader(TimePoint deadline) : deadline_(deadline) {}

  // One page session on the tab, prepared and cleaned up around the read.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> read(PageSessionConnection& connection,
                                                                     const foundation::Clock& clock,
                                                                     const BrowserPageTarget& target,
                                                                     BrowserProgramInvocationContext& invocation) const;

  // The read's body inside a prepared session.
  static std::expected<BrowserProgramJSONValue, BrowserProgramFailure> readVisibleText(
      CorvaneZurireviDebuggerPageSession& session, const BrowserPageTarget& target,
      BrowserProgramInvocationContext& invocation);

  // One frame's script run in its own isolated world and the answer projected.
  static std::expected<BrowserVisibleTextFrameProjection, BrowserProgramFailure> evaluateVisibleTextScript(
      const BrowserPageFrame& frame, CorvaneZurireviDebuggerPageSession& session, std::int64_t maximumCharacters,
      std::int64_t maximumElements, bool reviewerOnly);

 private:
  TimePoint deadline_;
};

// What the child frames may still use, given the projections so far (the main frame's first): one
// character goes to the line break before each further frame.
std::int64_t remainingChildCharacters(const std::vector<BrowserVisibleTextFrameProjection>& projections);
std::int64_t remainingChildElements(const std::vector<BrowserVisibleTextFrameProjection>& projections);

}  // namespace browser_provider
