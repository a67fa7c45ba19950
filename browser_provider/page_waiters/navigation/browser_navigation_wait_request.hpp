#pragma once
// What a deferred navigation wait asks for, as the browser service decoded and bounded it.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "browser_provider/page_state/page_identity/browser_page_target.hpp"

namespace browser_provider {

// The main frame's URL must match `pattern`; with `waitUntil` "domcontentloaded" or "load" the document
// must have reached that state too ("commit" or none: the URL alone).
struct BrowserNavigationURLWait {
  std::string pattern;
  std::optional<std::string> waitUntil;
  friend bool operator==(const BrowserNavigationURLWait&, const BrowserNavigationURLWait&) = default;
};

// The main frame's document must reach `state`, "domcontentloaded" or "load".
struct BrowserNavigationLoadStateWait {
  std::string state;
  friend bool operator==(const BrowserNavigationLoadStateWait&, const BrowserNavigationLoadStateWait&) = default;
};

using BrowserNavigationWaitKind = std::variant<BrowserNavigationURLWait, BrowserNavigationLoadStateWait>;

struct BrowserNavigationWaitRequest {
  BrowserPageTarget target;
  BrowserNavigationWaitKind kind;
  std::int64_t timeoutMilliseconds = 30'000;
};

}  // namespace browser_provider
