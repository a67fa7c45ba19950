#pragma once
// The rules the history sheet is drawn and driven by, apart from GTK: which content the list shows,
// what its switch status strip says, the sheet's keyboard focus order and its Tab moves, and the
// sheet's height in the panel.
#include <optional>
#include <string_view>
#include <vector>

#include "app/companion/header/companion_header_history_values.hpp"

namespace wayfern {

struct CompanionConversationSwitchFailure;
struct CompanionConversationSwitchState;

// The sheet's keyboard-focusable controls.
struct CompanionHistoryFocusedControl {
  enum class Case { close, thread, loadMore, retryCatalog, retrySwitch };
  Case kind = Case::close;
  std::optional<ThreadID> threadID;  // `thread` only

  static CompanionHistoryFocusedControl close() { return {Case::close, std::nullopt}; }
  static CompanionHistoryFocusedControl thread(ThreadID id) { return {Case::thread, std::move(id)}; }
  static CompanionHistoryFocusedControl loadMore() { return {Case::loadMore, std::nullopt}; }
  static CompanionHistoryFocusedControl retryCatalog() { return {Case::retryCatalog, std::nullopt}; }
  static CompanionHistoryFocusedControl retrySwitch() { return {Case::retrySwitch, std::nullopt}; }
  friend bool operator==(const CompanionHistoryFocusedControl&, const CompanionHistoryFocusedControl&) = default;
};

// What the list's content area shows: a reload or a failure with entries keeps the list.
enum class CompanionHistoryContent { loading, empty, catalogFailure, list };
CompanionHistoryContent companionHistoryContent(const CompanionHeaderHistoryState& state, bool hasEntries);

// The strip under the list while a switch the person started runs or after it failed.
struct CompanionHistorySwitchStrip {
  enum class Kind { none, progress, failure };
  Kind kind = Kind::none;
  std::string_view textKey;  // empty for `none`
  friend bool operator==(const CompanionHistorySwitchStrip&, const CompanionHistorySwitchStrip&) = default;
};
CompanionHistorySwitchStrip companionHistorySwitchStrip(const CompanionConversationSwitchState& state);
std::string_view companionHistorySwitchFailureKey(const CompanionConversationSwitchFailure& failure);

// What the focus order is made from, read afresh at each Tab.
struct CompanionHistoryFocusInputs {
  const CompanionHeaderHistoryState& state;
  const std::vector<CompanionHeaderHistoryEntry>& entries;
  bool hasMore = false;
  bool isLoadingMore = false;
  bool switchBlocked = false;  // the switch controller blocks a conversation switch
  bool switchFailed = false;
};
// Close first, then exactly the controls the list shows enabled, in list order.
std::vector<CompanionHistoryFocusedControl> companionHistoryFocusOrder(const CompanionHistoryFocusInputs& inputs);
// The control Tab (or Shift-Tab, `backwards`) moves to from `current`; a control not in the order
// counts as none. `order` is never empty.
CompanionHistoryFocusedControl companionHistoryNextFocus(const std::vector<CompanionHistoryFocusedControl>& order,
                                                         const std::optional<CompanionHistoryFocusedControl>& current,
                                                         bool backwards);

struct CompanionHistoryPresentationPolicy {
  double maximumSheetHeight = 690;
  double topClearance = 43;  // the header bar (42) and its divider stay uncovered
};
double companionHistorySheetHeight(double layerHeight, const CompanionHistoryPresentationPolicy& policy);

}  // namespace wayfern
