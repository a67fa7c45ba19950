#pragma once
// Where the locator actions' page sessions run: the acquired browser connection of the decoded target.
// Opening it is the connection acquisition step, so it comes after the arguments and the approval were
// checked; tests open a browser of their own.
#include <expected>

#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider {

class LocatorActionPages {
 public:
  virtual ~LocatorActionPages() = default;
  // The page-session connection of `target`; it lives as long as this object.
  virtual std::expected<PageSessionConnection*, BrowserProgramFailure> open(const BrowserPageTarget& target) = 0;
};

}  // namespace browser_provider
