#pragma once
// For end-to-end tests and benchmarks: whether a process's X window is on the accessibility bus yet. An
// application registers there a little after its first window maps, and a controller started before
// then runs without the accessibility source until the next activation.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern::testing {

inline bool windowIsOnAccessibilityBus(platform::AccessibilityClient& accessibility, std::int32_t processID,
                                       std::uint32_t window) {
  const auto application = accessibility.applicationElement(processID);
  const auto windows = accessibility.copyAttributeValue(application, "AXWindows");
  const auto elements = windows ? windows->elementArray() : std::nullopt;
  if (!elements) return false;
  return std::ranges::any_of(*elements, [&](const platform::AccessibilityElement& element) {
    return accessibility.windowNumber(element).value_or(0) == window;
  });
}

}  // namespace wayfern::testing
