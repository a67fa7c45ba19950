#include "browser_provider/prepared_sessions/pointer_scroll/pointer_operation_rules.hpp"

#include <algorithm>
#include <chrono>

#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/prepared_sessions/runner/untrusted_page_result.hpp"

namespace browser_provider {

using Failure = BrowserProgramFailure;

std::expected<bool, Failure> showsDocument(CorvaneZurireviDebuggerPageSession& session,
                                           const BrowserPageMainFrame& document) {
  auto current = fetchFrameTree(session);
  if (!current) return std::unexpected(std::move(current.error()));
  return *current == document;
}

std::int64_t elapsedMillisecondsSince(const foundation::Clock& clock, foundation::Clock::TimePoint start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
  return std::max<std::int64_t>(elapsed, 0);
}

foundation::JsonObject pointerResult(std::string_view operation, const BrowserPagePointerMoveBinding& binding,
                                     std::int64_t elapsedMilliseconds) {
  return untrustedPageResult({{"status", "succeeded"},
                              {"target", binding.target.jsonValue()},
                              {"operation", std::string(operation)},
                              {"sourceDocument", binding.sourceDocument.jsonValue()}},
                             elapsedMilliseconds,
                             foundation::JsonArray{"browser.page.inspect", "browser.page.screenshot"});
}

}  // namespace browser_provider
