#pragma once
// What a click started, watched for a short while on the tab's debugger events: a navigation must start
// within 250 ms of the click to count, and once one started its completion is awaited 3 s more. A page
// whose load outlasts that still reports the navigation, with its completion unobserved.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/prepared_sessions/runner/page_session_connection.hpp"
#include "foundation/concurrency/clock.hpp"

namespace browser_provider {

struct NavigationObservation {
  // "none", "sameDocument", "newDocument" or "documentChanged".
  std::string kind = "none";
  bool completionObserved = true;
  std::optional<std::string> triggeringEvent;

  // {"kind", "completionObserved", "triggeringEvent" (the method or null)}.
  foundation::Json jsonValue() const;
  friend bool operator==(const NavigationObservation&, const NavigationObservation&) = default;
};

inline constexpr std::chrono::milliseconds kClickNavigationStartWindow{250};
inline constexpr std::chrono::seconds kClickNavigationCompletionWindow{3};

// "Page.frameStartedLoading" of the main frame, or "Page.frameNavigated" whose frame is the main frame.
bool isMainFrameNavigationStart(std::string_view method, const foundation::Json& parameters,
                                std::string_view mainFrameID);

// Waits on the subscription's events as above; a failed wait is returned.
std::expected<NavigationObservation, BrowserProgramFailure> observeNavigationAfterClick(
    PageSessionConnection& connection, const foundation::Clock& clock, const std::string& subscriptionID,
    std::string_view mainFrameID);

}  // namespace browser_provider
