#pragma once
// Which application a history row belongs to. Projected rows start unidentified; resolving the
// thread's workspace path decides the application.
#include <utility>
#include <variant>

#include "app/agent_runtime/history_projection/conversation_history_application_identifier.hpp"
#include "app/agent_runtime/history_projection/conversation_history_workspace_resolution_failure.hpp"

namespace wayfern {

class ConversationHistoryTargetApplicationResolution {
 public:
  enum class Case {
    identified,    // the workspace lies in that application's workspace folder
    unavailable,   // resolving the workspace failed; the row carries the failure
    unidentified,  // outside the agent workspaces root, or not resolved yet
  };
  using Payload = std::variant<std::monostate, ConversationHistoryApplicationIdentifier,
                               ConversationHistoryWorkspaceResolutionFailure>;

  static ConversationHistoryTargetApplicationResolution identified(ConversationHistoryApplicationIdentifier application) {
    return ConversationHistoryTargetApplicationResolution(Case::identified, std::move(application));
  }
  static ConversationHistoryTargetApplicationResolution unavailable(ConversationHistoryWorkspaceResolutionFailure failure) {
    return ConversationHistoryTargetApplicationResolution(Case::unavailable, std::move(failure));
  }
  static ConversationHistoryTargetApplicationResolution unidentified() {
    return ConversationHistoryTargetApplicationResolution(Case::unidentified, std::monostate{});
  }

  Case kind() const { return kind_; }
  // The application of `identified`; nullptr otherwise.
  const ConversationHistoryApplicationIdentifier* application() const {
    return std::get_if<ConversationHistoryApplicationIdentifier>(&payload_);
  }
  const Payload& payload() const { return payload_; }

  friend bool operator==(const ConversationHistoryTargetApplicationResolution&,
                         const ConversationHistoryTargetApplicationResolution&) = default;

 private:
  ConversationHistoryTargetApplicationResolution(Case kind, Payload payload)
      : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
