#pragma once
// What was seen while trying to make an application active, which routing failures carry.
#include <cstdint>
#include <optional>
#include <string>

#include <vector>

#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ComputerApplicationActivationEvidence {
  bool requestAccepted = false;
  std::int64_t observations = 0;
  std::int32_t targetProcessID = 0;
  bool lastApplicationActive = false;
  std::optional<std::int32_t> lastFrontmostProcessID;

  // {"requestAccepted", "observations", "targetPid", "lastApplicationActive", "lastFrontmostPid"?}
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerApplicationActivationEvidence&, const ComputerApplicationActivationEvidence&) = default;
};

// What had focus in one application at one moment; the action observation compares two of them.
struct ComputerActionFocusSnapshot {
  std::optional<WindowIdentity> focusedWindow;
  std::optional<std::uint64_t> focusedElementIdentity;  // the hash of the focused element
  friend bool operator==(const ComputerActionFocusSnapshot&, const ComputerActionFocusSnapshot&) = default;
};

FOUNDATION_NAMED_ENUM(ComputerActionFocusAttribute, focusedWindow, mainWindow, windows, focusedUIElement, windowIdentifier)

struct ComputerActionFocusObservationFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, accessibilityPermissionDenied, readFailed, valueInvalid, cancelled,
                               frontmostApplicationUnavailable);
  Case kind = Case::frontmostApplicationUnavailable;
  std::int32_t processID = 0;
  ComputerActionFocusAttribute attribute = ComputerActionFocusAttribute::focusedWindow;  // readFailed, valueInvalid
  std::string diagnosticCode;                                                           // readFailed
  friend bool operator==(const ComputerActionFocusObservationFailure&, const ComputerActionFocusObservationFailure&) = default;
};

struct ComputerActionWindowInventoryWindow {
  WindowIdentity identity;
  ComputerQuartzGlobalBounds bounds;
  bool isOnScreen = false;
  std::optional<std::int64_t> layer;
  friend bool operator==(const ComputerActionWindowInventoryWindow&, const ComputerActionWindowInventoryWindow&) = default;
};

struct ComputerActionWindowInventory {
  std::vector<ComputerActionWindowInventoryWindow> windows;
  friend bool operator==(const ComputerActionWindowInventory&, const ComputerActionWindowInventory&) = default;
};

struct ComputerActionWindowMetadata {
  WindowIdentity identity;
  std::optional<std::string> applicationName;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> title;
  ComputerQuartzGlobalBounds bounds;
  bool isOnScreen = false;
  friend bool operator==(const ComputerActionWindowMetadata&, const ComputerActionWindowMetadata&) = default;
};

}  // namespace wayfern
