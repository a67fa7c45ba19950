#pragma once
// The accessibility node of a click's element in an "Accessibility.getPartialAXTree" answer: its id, role,
// name and disabled state, read within fixed limits. Every failure is a click failure before any input
// (accessibilityObservationInvalid), so a malformed answer never lets a click through.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

struct BrowserPageClickAXElement {
  std::string accessibilityNodeID;
  std::string role;
  std::string name;
  bool disabled = false;
  friend bool operator==(const BrowserPageClickAXElement&, const BrowserPageClickAXElement&) = default;
};

inline constexpr std::size_t kClickAXAnswerMaximumNodes = 64;
inline constexpr std::size_t kClickAXNodePropertiesMaximum = 256;
inline constexpr std::size_t kClickAXNodeIDMaximumBytes = 8192;

// The one node of the answer that belongs to `backendNodeID`; none or several fail.
std::expected<BrowserPageClickAXElement, BrowserProgramFailure> readRequestedAXNode(const foundation::Json& answer,
                                                                                   std::int64_t backendNodeID);

// The node when `node` belongs to `backendNodeID`, none when it belongs to another.
std::expected<std::optional<BrowserPageClickAXElement>, BrowserProgramFailure> readAXNodeIfRequested(
    const foundation::Json& node, std::int64_t backendNodeID);

// A DevTools accessibility value as text: absent is "", numbers read back exactly ("3.0" for 3).
std::expected<std::string, BrowserProgramFailure> accessibilityScalarText(const foundation::Json* value);

// Whether a "disabled" property with the boolean value true is among `properties`.
std::expected<bool, BrowserProgramFailure> accessibilityDisabledProperty(const foundation::Json* properties);

}  // namespace browser_provider
