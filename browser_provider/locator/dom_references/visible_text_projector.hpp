#pragma once
// One frame's DOM capture answer (a Runtime.evaluate result by value) checked and read into its projection.
// Failures are `pageSnapshotInvalid` of the component "browser.page.domCUA".
#include <cstdint>
#include <expected>

#include "browser_provider/page_state/dom_capture/browser_dom_cua_values.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

class CorvaneZurireviVisibleTextProjector {
 public:
  // The budgets are the ones the script was given: an answer beyond them is no answer of that script.
  static std::expected<BrowserVisibleTextFrameProjection, BrowserProgramFailure> project(
      const BrowserPageFrame& frame, const foundation::Json& answer, std::int64_t maximumCharacters,
      std::int64_t maximumElements);
};

}  // namespace browser_provider
