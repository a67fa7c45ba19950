#pragma once
// What the failures of page reads, waits, history moves, navigations and page actions carry. The
// dispatch flags of an action say which of its steps reached the page.
#include <cstdint>
#include <string>
#include <vector>

#include "browser_provider/values/failure/failure_kinds.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// A primary failure and the code and message of the cleanup step (detach, unsubscribe or release) that
// failed after it.
struct CleanupFailurePayload {
  std::string primary;
  std::string cleanupCode;
  std::string cleanupMessage;
  friend bool operator==(const CleanupFailurePayload&, const CleanupFailurePayload&) = default;
};
struct DocumentChangedPayload {
  BrowserDocumentIdentityCheckStage stage;
  std::vector<BrowserDocumentIdentityField> changedFields;
  friend bool operator==(const DocumentChangedPayload&, const DocumentChangedPayload&) = default;
};
struct PageWaitTimedOutPayload {
  std::string conditionKind;
  std::string desiredState;
  std::int64_t timeoutMilliseconds = 0;
  std::string lastObservedState;
  friend bool operator==(const PageWaitTimedOutPayload&, const PageWaitTimedOutPayload&) = default;
};
struct HistoryUnavailablePayload {
  std::string direction;
  std::int64_t currentIndex = 0;
  std::int64_t entryCount = 0;
  friend bool operator==(const HistoryUnavailablePayload&, const HistoryUnavailablePayload&) = default;
};
struct HistoryDestinationPayload {
  std::string direction;
  std::string url;
  friend bool operator==(const HistoryDestinationPayload&, const HistoryDestinationPayload&) = default;
};
struct ClickFailurePayload {
  BrowserPageClickFailureKind kind;
  std::string evidence;
  bool scrolled = false;
  bool inputDispatched = false;
  friend bool operator==(const ClickFailurePayload&, const ClickFailurePayload&) = default;
};
struct ScrollFailurePayload {
  BrowserPageScrollFailureKind kind;
  std::string evidence;
  bool pageMayHaveScrolled = false;
  bool pointerMoveDispatched = false;
  bool wheelDispatched = false;
  friend bool operator==(const ScrollFailurePayload&, const ScrollFailurePayload&) = default;
};
struct PointerMoveFailurePayload {
  BrowserPagePointerMoveFailureKind kind;
  std::string evidence;
  bool pointerMoveDispatched = false;
  friend bool operator==(const PointerMoveFailurePayload&, const PointerMoveFailurePayload&) = default;
};
struct PressFailurePayload {
  BrowserPagePressFailureKind kind;
  std::string evidence;
  bool keyDownDispatched = false;
  bool keyUpDispatched = false;
  friend bool operator==(const PressFailurePayload&, const PressFailurePayload&) = default;
};
struct FillFailurePayload {
  BrowserPageFillFailureKind kind;
  std::string evidence;
  bool inputDispatched = false;
  friend bool operator==(const FillFailurePayload&, const FillFailurePayload&) = default;
};
struct SelectFailurePayload {
  BrowserPageSelectFailureKind kind;
  std::string evidence;
  bool selectionDispatched = false;
  bool inputEventDispatched = false;
  bool changeEventDispatched = false;
  friend bool operator==(const SelectFailurePayload&, const SelectFailurePayload&) = default;
};
struct LocatorFailurePayload {
  std::string method;
  BrowserLocatorResolutionFailureKind kind;
  std::string evidence;
  BrowserProgramJSONValue target;
  friend bool operator==(const LocatorFailurePayload&, const LocatorFailurePayload&) = default;
};
struct SetCheckedFailurePayload {
  BrowserPageSetCheckedFailureKind kind;
  std::string evidence;
  bool pageMayHaveScrolled = false;
  bool inputDispatched = false;
  friend bool operator==(const SetCheckedFailurePayload&, const SetCheckedFailurePayload&) = default;
};
struct NavigationRejectedPayload {
  std::string url;
  std::string errorText;
  friend bool operator==(const NavigationRejectedPayload&, const NavigationRejectedPayload&) = default;
};
struct NavigationTimedOutPayload {
  std::string url;
  std::int64_t timeoutMilliseconds = 0;
  std::string lastObservedState;
  friend bool operator==(const NavigationTimedOutPayload&, const NavigationTimedOutPayload&) = default;
};
struct SnapshotInvalidPayload {
  std::string component;
  std::string evidence;
  friend bool operator==(const SnapshotInvalidPayload&, const SnapshotInvalidPayload&) = default;
};
}  // namespace browser_provider
