#include "app/companion/header/companion_history_presentation.hpp"

#include <algorithm>
#include <variant>

#include "app/companion/hosts/companion_conversation_switch_state.hpp"

namespace wayfern {

CompanionHistoryContent companionHistoryContent(const CompanionHeaderHistoryState& state, bool hasEntries) {
  using Case = CompanionHeaderHistoryState::Case;
  if (state.kind() == Case::idle) return CompanionHistoryContent::loading;
  if (hasEntries) return CompanionHistoryContent::list;
  switch (state.kind()) {
    case Case::failed:
      return CompanionHistoryContent::catalogFailure;
    case Case::ready:
      return CompanionHistoryContent::empty;
    case Case::idle:
    case Case::loading:
      break;
  }
  return CompanionHistoryContent::loading;
}

std::string_view companionHistorySwitchFailureKey(const CompanionConversationSwitchFailure& failure) {
  using Failure = CompanionConversationSwitchFailure;
  if (std::holds_alternative<Failure::bindingPersistence>(failure.value)) {
    return "companion.header.history.bindingNotUpdated";
  }
  if (std::holds_alternative<Failure::registryAfterBindingPersistence>(failure.value)) {
    return "companion.header.history.bindingSyncFailed";
  }
  return "companion.header.history.openFailed";
}

CompanionHistorySwitchStrip companionHistorySwitchStrip(const CompanionConversationSwitchState& state) {
  using State = CompanionConversationSwitchState;
  using Kind = CompanionHistorySwitchStrip::Kind;
  if (std::holds_alternative<State::resuming>(state.value) ||
      std::holds_alternative<State::preparingNewTask>(state.value)) {
    return {Kind::progress, "companion.header.history.opening"};
  }
  if (std::holds_alternative<State::persistingBinding>(state.value))
    return {Kind::progress, "companion.header.history.binding"};
  if (const auto* failed = std::get_if<State::failed>(&state.value)) {
    return {Kind::failure, companionHistorySwitchFailureKey(failed->failure)};
  }
  return {};
}

std::vector<CompanionHistoryFocusedControl> companionHistoryFocusOrder(const CompanionHistoryFocusInputs& inputs) {
  using Case = CompanionHeaderHistoryState::Case;
  using Control = CompanionHistoryFocusedControl;
  std::vector<Control> order{Control::close()};
  const Case state = inputs.state.kind();
  if (state == Case::failed && inputs.entries.empty()) {
    order.push_back(Control::retryCatalog());
  } else if (state != Case::idle && !inputs.entries.empty()) {
    if (!inputs.switchBlocked) {
      for (const auto& entry : inputs.entries) order.push_back(Control::thread(entry.id));
    }
    if (inputs.hasMore && !inputs.isLoadingMore && state != Case::loading) order.push_back(Control::loadMore());
    if (state == Case::failed) order.push_back(Control::retryCatalog());
  }
  if (inputs.switchFailed) order.push_back(Control::retrySwitch());
  return order;
}

CompanionHistoryFocusedControl companionHistoryNextFocus(const std::vector<CompanionHistoryFocusedControl>& order,
                                                         const std::optional<CompanionHistoryFocusedControl>& current,
                                                         bool backwards) {
  const std::size_t count = order.size();
  const auto found = current ? std::ranges::find(order, *current) : order.end();
  if (found == order.end()) return backwards ? order.back() : order.front();
  const auto index = static_cast<std::size_t>(found - order.begin());
  if (backwards) return order[index == 0 ? count - 1 : index - 1];
  return order[index + 1 < count ? index + 1 : 0];
}

double companionHistorySheetHeight(double layerHeight, const CompanionHistoryPresentationPolicy& policy) {
  return std::min(std::max(layerHeight - policy.topClearance, 0.0), policy.maximumSheetHeight);
}

}  // namespace wayfern
