#pragma once
// The rules "browser.history" applies: the query texts and the date range a program gives, and the
// normalisation of every item the extension's history search returns, which bounds and reshapes
// untrusted browser data before a program sees it.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

inline constexpr std::size_t kHistoryQueryMaximumCount = 64;
inline constexpr std::size_t kHistoryURLMaximumBytes = 32'768;
inline constexpr std::size_t kHistoryTitleMaximumBytes = 8'192;

struct NormalizedBrowserHistoryItem {
  std::string url;
  // The last visit, in milliseconds since the Unix epoch: what orders the items, newest first.
  double time = 0;
  // {"url", "dateVisited", "title"?}: what the program receives.
  BrowserProgramJSONValue value;
  friend bool operator==(const NormalizedBrowserHistoryItem&, const NormalizedBrowserHistoryItem&) = default;
};

// The "queries" member: absent gives one empty text; else 1 to 64 strings, kept in order with their
// duplicates.
std::expected<std::vector<std::string>, BrowserProgramFailure> decodeHistoryQueries(const foundation::Json* queries);

// The "from" or "to" member (`key`): absent gives none; else an internet date-time text, as
// milliseconds since the Unix epoch.
std::expected<std::optional<double>, BrowserProgramFailure> decodeHistoryDate(const foundation::Json* value,
                                                                              std::string_view key);

// One element of the search's answer. None: the element has no string "url" or no finite
// "lastVisitTime" that a date can show, and is left out. A failure ends the whole call.
std::expected<std::optional<NormalizedBrowserHistoryItem>, BrowserProgramFailure> normalizeHistoryItem(
    const foundation::Json& element);

}  // namespace browser_provider
