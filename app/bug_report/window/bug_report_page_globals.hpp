#pragma once
// What the report window tells its page before the page's own scripts run: the interface language (as
// given, JSON-encoded), that diagnostics are off, and `window.WayfernBugReport`, whose `request` posts
// to the answering channel and gives up after 180 s with the error "unknown", and whose `close` asks the
// window to hide.
#include <optional>
#include <string>
#include <string_view>

namespace wayfern {

inline constexpr std::string_view kBugReportChannel = "corvaneTalvoBugReport";
inline constexpr int kBugReportRequestTimeoutMilliseconds = 180'000;

// Nothing when `language` is not UTF-8 (it cannot be written as JSON).
std::optional<std::string> bugReportPageGlobals(std::string_view language, std::string_view source);

}  // namespace wayfern
