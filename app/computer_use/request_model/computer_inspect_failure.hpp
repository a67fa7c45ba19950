#pragma once
// Why observing a window through accessibility failed: the failure every computer-use executor raises,
// with the object the model gets for it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/request_model/computer_accessibility_attribute.hpp"
#include "app/computer_use/request_model/computer_accessibility_text_selection.hpp"
#include "app/computer_use/request_model/computer_accessibility_vocabulary.hpp"
#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"
#include "app/computer_use/request_model/computer_search_vocabulary.hpp"
#include "app/computer_use/request_model/indirect_value.hpp"
#include "app/windows/observation_model/accessibility_failure_code.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// Why the program's own accessibility environment is unusable; the case name is the "reason" text.
struct ComputerAccessibilityEnvironmentFailure {
  // accessibilityBusUnavailable: no accessibility bus can be reached (it went away and none is back yet).
  FOUNDATION_NAMED_NESTED_ENUM(Case, sandboxStatusUnavailable, appSandboxEnabled, sandboxTaskUnavailable,
                               sandboxEntitlementInvalid, accessibilityBusUnavailable);
  Case kind = Case::appSandboxEnabled;
  std::int64_t code = 0;  // sandboxStatusUnavailable
  friend bool operator==(const ComputerAccessibilityEnvironmentFailure&, const ComputerAccessibilityEnvironmentFailure&) = default;
};

struct ComputerInspectFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, windowUnavailable, windowOwnerInvalid, selfApplicationUnsupported,
                               accessibilityPermissionDenied, accessibilityEnvironment, accessibilityReadFailed,
                               accessibilityValueInvalid, accessibilityWindowEnumerationIncomplete,
                               accessibilityWindowMissing, accessibilityWindowAmbiguous, accessibilitySurfaceMissing,
                               accessibilitySurfaceAmbiguous, elementBelongsToAnotherWindow, elementUnavailable,
                               scrollScopeInvalid, scrollAxisUnavailable, scrollEventCreationFailed,
                               accessibilityPageScrollUnavailable, scrollAccessibilityActionFailed,
                               scrollPostActionObservationFailed, scrollWindowRouteUnverified,
                               scrollWindowRouteMismatch, scrollWindowRoutingFailed, deadlineExceeded,
                               searchDeadlineExceeded, cancelled, accessibilityBusRestarted);

  // accessibilityBusRestarted: the accessibility bus was restarted and the window's application, which
  // registered on the old one, is not on the new one.
  explicit ComputerInspectFailure(Case failureCase, std::uint32_t window = 0) : kind(failureCase), windowID(window) {}

  Case kind;
  std::uint32_t windowID;  // every case but accessibilityEnvironment
  ComputerAccessibilityEnvironmentFailure environment;
  ComputerAccessibilityAttribute attribute = ComputerAccessibilityAttribute::windows;
  AccessibilityFailureCode code = AccessibilityFailureCode::Case::failure;
  std::vector<AccessibilityFailureCode> codes;
  // accessibilityWindowEnumerationIncomplete: why windows could not be told apart, as the backend says.
  std::vector<std::string> reasons;
  std::int64_t count = 0;
  ComputerRelatedWindowKind surfaceKind = ComputerRelatedWindowKind::unknown;
  std::string elementID;
  std::uint32_t ownerWindowID = 0;
  ComputerScrollAxis axis = ComputerScrollAxis::vertical;
  ComputerAccessibilityScrollRegionEvidence selectedRegion;
  std::string action;
  ComputerAccessibilityScrollMethod method = ComputerAccessibilityScrollMethod::value;
  std::optional<IndirectValue<ComputerInspectFailure>> cause;  // scrollPostActionObservationFailed
  std::int32_t expectedProcessID = 0;
  std::int32_t actualProcessID = 0;
  ComputerScrollWindowRoutingFailure routing;
  ComputerSearchDeadlineStage stage = ComputerSearchDeadlineStage::initialTreeRead;

  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerInspectFailure&, const ComputerInspectFailure&) = default;
};

// The "error" text of a case: its name, except "accessibilityEnvironmentUnavailable" and the
// "deadlineExceeded" a search deadline shares.
std::string_view inspectFailureCode(const ComputerInspectFailure& failure);

// "code" with the accessibility code's name, and "rawCode" for a status the interface does not name.
void appendAccessibilityCode(foundation::JsonObject& object, const AccessibilityFailureCode& code);

}  // namespace wayfern
