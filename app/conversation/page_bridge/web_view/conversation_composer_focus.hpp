#pragma once
// Focusing the composer of a new task's page: the request, which the party that opened the task marks
// cancelled when the person acts first, and the result. The web item's `focusComposerForNewTask` carries
// it out.
#include <optional>
#include <utility>

#include "app/conversation/desktop_services/composer_focus/macos_conversation_composer_focus_request.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ConversationComposerFocusResult {
  FOUNDATION_NAMED_NESTED_ENUM(Case, failed, focused, cancelled);
  Case kind = Case::failed;
  std::optional<ConversationWebItemFailure> failure;  // with `failed` only

  static ConversationComposerFocusResult focused() { return {Case::focused, std::nullopt}; }
  static ConversationComposerFocusResult cancelled() { return {Case::cancelled, std::nullopt}; }
  static ConversationComposerFocusResult failed(ConversationWebItemFailure failure) {
    return {Case::failed, std::move(failure)};
  }
  friend bool operator==(const ConversationComposerFocusResult&, const ConversationComposerFocusResult&) = default;
};

}  // namespace wayfern
