#pragma once
// One frame's answer to the visible-text page script (the raw Runtime.evaluate result) checked against the
// script's contract and the budgets it was given, and read into the frame's projection. Nothing the page
// returned is trusted: every key, kind, count, length and number is checked, and the character count is
// recomputed here. Failures are `pageSnapshotInvalid` of the component "Runtime.evaluate".
#include <cstdint>
#include <expected>

#include "browser_provider/page_state/dom_capture/browser_dom_cua_values.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

class CorvaneZurireviVisibleTextProjector {
 public:
  // `reviewerOnly` is the script's mode: only element-state mode may report a `value` attribute.
  static std::expected<BrowserVisibleTextFrameProjection, BrowserProgramFailure> project(
      const foundation::Json& response, const BrowserPageFrame& frame, std::int64_t maximumCharacters,
      std::int64_t maximumElements, bool reviewerOnly);
};

// The length in UTF-16 code units of a block's markup line, the way the page script measures it.
std::int64_t visibleTextMarkupLength(std::string_view tagName, std::string_view localReference,
                                     const foundation::JsonObject& attributes, std::string_view text);

}  // namespace browser_provider
