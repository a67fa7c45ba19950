#pragma once
// The arguments of "browser.page.logs": the tab, and which of its retained entries to return.
#include <cstddef>
#include <expected>
#include <optional>
#include <set>
#include <string>

#include "browser_provider/page_state/page_identity/browser_page_target.hpp"
#include "browser_provider/persistent_observers/developer_logs/dev_log_entry.hpp"

namespace browser_provider {

inline constexpr std::size_t kPageLogsFilterMaximumBytes = 16'384;
inline constexpr std::size_t kPageLogsDefaultLimit = 100;
inline constexpr std::size_t kPageLogsLimitMaximum = 500;

struct BrowserPageLogsArguments {
  BrowserPageTarget target;
  std::optional<std::string> filter;
  std::optional<std::set<BrowserDevLogLevel>> levels;
  std::size_t limit = kPageLogsDefaultLimit;
};

// "target", and the optional "filter" (a string of at most 16 KiB), "levels" (a non-empty array of level
// names) and "limit" (an integer from 1 to 500); nothing else.
std::expected<BrowserPageLogsArguments, BrowserProgramFailure> decodePageLogsArguments(
    const foundation::Json& arguments);

// {"status", "target", "logs", "retainedLogLimit", "uncertainty", "availableNextSteps", "decisionRequired"}.
foundation::Json pageLogsResult(const BrowserPageTarget& target, const std::vector<BrowserDevLogEntry>& entries);

}  // namespace browser_provider
