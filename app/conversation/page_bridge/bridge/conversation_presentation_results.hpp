#pragma once
// Results a web item gives the owners of a new-task presentation: a replacement document became
// ready, a new-task presentation started, the previous presentation came back. Each either
// succeeded or carries the failure.
#include <optional>
#include <utility>

#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"

namespace wayfern {

template <class Tag>
struct ConversationPresentationResult {
  // Nothing for the success case (`ready`, `accepted`, `restored`).
  std::optional<ConversationWebItemFailure> failure;

  static ConversationPresentationResult succeeded() { return {}; }
  static ConversationPresentationResult failed(ConversationWebItemFailure failure) { return {std::move(failure)}; }
  bool isSuccess() const { return !failure.has_value(); }

  friend bool operator==(const ConversationPresentationResult&, const ConversationPresentationResult&) = default;
};

// `ready` or `failed`.
using ConversationDocumentReadinessOutcome = ConversationPresentationResult<struct ConversationDocumentReadinessTag>;
// `accepted` or `failed`.
using ConversationNewTaskPresentationStartResult =
    ConversationPresentationResult<struct ConversationNewTaskPresentationStartTag>;
// `restored` or `failed`.
using ConversationNewTaskPresentationRestoreResult =
    ConversationPresentationResult<struct ConversationNewTaskPresentationRestoreTag>;

}  // namespace wayfern
