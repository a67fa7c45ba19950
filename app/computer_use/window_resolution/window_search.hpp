#pragma once
// The three search strategies of window resolution, over the application's window list. Each answers
// the element found, nothing (go on with the next), or a failure that ends the search. An incomplete
// enumeration is not a failure here: its codes join `codes` and `incomplete` is set, so the last word
// can name them all, strategy by strategy.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"

namespace wayfern {

struct MacOSComputerWindowSearch {
  // How many of the unnumbered elements the failure explains.
  static constexpr std::size_t kMaximumExplainedElements = 8;

  platform::AccessibilityClient& client;
  // The target window, the deadline and the cancellation; no diagnostics.
  const MacOSComputerAccessibilityReader& reader;
  std::int32_t processID = 0;
  std::vector<AccessibilityFailureCode> codes;
  bool incomplete = false;
  // The elements whose window number could not be read, for the failure to say why.
  std::vector<platform::AccessibilityElement> unnumbered;

  using Found = InspectResult<std::optional<platform::AccessibilityElement>>;
  Found searchWindowList(const std::vector<platform::AccessibilityElement>& windows);
  Found searchWindowSurfaces(const std::vector<platform::AccessibilityElement>& windows);
  Found searchFocusAttributes(const platform::AccessibilityElement& application);

  // `accessibilityWindowEnumerationIncomplete` with every collected code and the client's reasons for
  // the window numbers it could not read, or `accessibilityWindowMissing`.
  ComputerInspectFailure notFound() const;
};

}  // namespace wayfern
