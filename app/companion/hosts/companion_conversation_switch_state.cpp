#include "app/companion/hosts/companion_conversation_switch_state.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CompanionConversationSwitchFailure, CompanionConversationSwitchFailure::Case);
FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CompanionConversationSwitchState, CompanionConversationSwitchState::Case);

namespace {

// Writing a binding and preparing a new task block both; a failure blocks the one it names.
template <class BlockingFailure>
bool blocks(const CompanionConversationSwitchState& state) {
  if (std::holds_alternative<CompanionConversationSwitchState::persistingBinding>(state.value) ||
      std::holds_alternative<CompanionConversationSwitchState::preparingNewTask>(state.value)) {
    return true;
  }
  const auto* failed = std::get_if<CompanionConversationSwitchState::failed>(&state.value);
  return failed != nullptr && std::holds_alternative<BlockingFailure>(failed->failure.value);
}

}  // namespace

bool CompanionConversationSwitchState::blocksNewTask() const {
  return blocks<CompanionConversationSwitchFailure::newTaskPresentationRestore>(*this);
}

bool CompanionConversationSwitchState::blocksConversationSwitch() const {
  return blocks<CompanionConversationSwitchFailure::registryAfterBindingPersistence>(*this);
}

}  // namespace wayfern
