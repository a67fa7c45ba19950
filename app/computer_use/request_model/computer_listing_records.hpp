#pragma once
// What the inventory executors return (running applications, listed windows, related windows) and how
// their failures and the related-window inventory are written for the model.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerWindowRelationship, target, related, candidate)

struct ComputerRunningApplication {
  std::string name;
  std::string bundleIdentifier;
  std::int32_t processID = 0;
  friend bool operator==(const ComputerRunningApplication&, const ComputerRunningApplication&) = default;
};

struct ComputerListedWindow {
  std::uint32_t windowID = 0;
  std::string bundleIdentifier;
  std::int32_t processID = 0;
  std::optional<std::string> title;
  ComputerQuartzGlobalBounds bounds;
  bool isOnScreen = false;
  friend bool operator==(const ComputerListedWindow&, const ComputerListedWindow&) = default;
};

struct ComputerRelatedWindow {
  std::uint32_t windowID = 0;
  ComputerQuartzGlobalBounds bounds;
  ComputerRelatedWindowKind kind = ComputerRelatedWindowKind::unknown;
  std::optional<std::string> label;

  foundation::Json jsonValue(ComputerWindowRelationship relationship) const;
  friend bool operator==(const ComputerRelatedWindow&, const ComputerRelatedWindow&) = default;
};

// {"windows": the related windows, then the candidates}.
foundation::Json relatedWindowsJSONValue(const std::vector<ComputerRelatedWindow>& related,
                                         const std::vector<ComputerRelatedWindow>& candidates);

struct ComputerListApplicationsFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, windowRecordInvalid, applicationMetadataUnavailable, windowEnumerationUnavailable);
  Case kind = Case::windowEnumerationUnavailable;
  std::int64_t index = 0;       // windowRecordInvalid
  std::int32_t processID = 0;   // applicationMetadataUnavailable
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerListApplicationsFailure&, const ComputerListApplicationsFailure&) = default;
};

struct ComputerListWindowsFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, windowRecordInvalid, duplicateWindowID, applicationUnavailable,
                               applicationMetadataUnavailable, applicationIdentityMismatch, windowEnumerationUnavailable,
                               windowClassificationUnavailable);
  Case kind = Case::windowEnumerationUnavailable;
  std::int64_t index = 0;           // windowRecordInvalid, duplicateWindowID's first index
  std::int64_t duplicateIndex = 0;  // duplicateWindowID
  std::uint32_t windowID = 0;       // duplicateWindowID
  std::int32_t processID = 0;       // the three application cases
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerListWindowsFailure&, const ComputerListWindowsFailure&) = default;
};

// Reading the window list for an action's observation failed (the list failure), or was cancelled.
struct ComputerActionWindowInventoryFailure {
  std::optional<ComputerListWindowsFailure> enumeration;  // absent: cancelled
  friend bool operator==(const ComputerActionWindowInventoryFailure&, const ComputerActionWindowInventoryFailure&) = default;
};

struct ComputerListRelatedWindowsFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, windowUnavailable, windowOwnerInvalid, windowRecordInvalid,
                               relatedWindowLimitExceeded, surfaceChanged, cancelled, relationshipUnavailable,
                               windowClassificationUnavailable);
  Case kind = Case::relationshipUnavailable;
  std::uint32_t windowID = 0;  // the window cases
  std::int64_t index = 0;      // windowRecordInvalid
  std::int64_t count = 0;      // relatedWindowLimitExceeded
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerListRelatedWindowsFailure&, const ComputerListRelatedWindowsFailure&) = default;
};

// What the three listings answer.
struct ComputerListApplicationsResult {
  std::vector<ComputerRunningApplication> applications;  // at most 256
  bool truncated = false;
  friend bool operator==(const ComputerListApplicationsResult&, const ComputerListApplicationsResult&) = default;
};

struct ComputerListWindowsResult {
  std::vector<ComputerListedWindow> windows;  // at most 256
  bool truncated = false;
  friend bool operator==(const ComputerListWindowsResult&, const ComputerListWindowsResult&) = default;
};

struct ComputerListRelatedWindowsResult {
  std::vector<ComputerRelatedWindow> related;
  std::vector<ComputerRelatedWindow> candidates;
  friend bool operator==(const ComputerListRelatedWindowsResult&, const ComputerListRelatedWindowsResult&) = default;
};

}  // namespace wayfern
