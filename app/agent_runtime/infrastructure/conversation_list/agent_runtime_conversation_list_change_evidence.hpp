#pragma once
// What the runtime bus tells its conversation-list observers: a generation began or ended, the
// observer missed evidence and must reload, or one thread of the list changed.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/agent_runtime/infrastructure/conversation_list/agent_runtime_conversation_list_change_projection_failure.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/history_projection/conversation_history_started_thread_projection.hpp"
#include "app/agent_runtime/history_projection/conversation_history_thread_status.hpp"

namespace wayfern {

class AgentRuntimeConversationListChangeEvidence {
 public:
  enum class Case {
    generationAvailable,
    generationUnavailable,
    deliveryLag,
    started,
    statusChanged,
    nameUpdated,
    archived,
    unarchived,
    deleted,
  };

  struct StatusChanged {
    ThreadID threadID;
    ConversationHistoryThreadStatus status;
    friend bool operator==(const StatusChanged&, const StatusChanged&) = default;
  };
  struct NameUpdated {
    ThreadID threadID;
    std::optional<std::string> name;  // absent when the name was cleared
    friend bool operator==(const NameUpdated&, const NameUpdated&) = default;
  };
  using Payload = std::variant<AgentRuntimeGeneration, std::optional<AgentRuntimeGeneration>,
                               ConversationHistoryStartedThreadProjection, StatusChanged, NameUpdated, ThreadID>;

  static AgentRuntimeConversationListChangeEvidence generationAvailable(AgentRuntimeGeneration generation);
  // The generation that ended, if there was one.
  static AgentRuntimeConversationListChangeEvidence generationUnavailable(std::optional<AgentRuntimeGeneration> ended);
  // The observer must reload the list; carries the bus's current generation, absent when none runs.
  static AgentRuntimeConversationListChangeEvidence deliveryLag(std::optional<AgentRuntimeGeneration> current);
  static AgentRuntimeConversationListChangeEvidence started(ConversationHistoryStartedThreadProjection projection);
  static AgentRuntimeConversationListChangeEvidence statusChanged(ThreadID threadID,
                                                                  ConversationHistoryThreadStatus status);
  static AgentRuntimeConversationListChangeEvidence nameUpdated(ThreadID threadID, std::optional<std::string> name);
  static AgentRuntimeConversationListChangeEvidence archived(ThreadID threadID);
  static AgentRuntimeConversationListChangeEvidence unarchived(ThreadID threadID);
  static AgentRuntimeConversationListChangeEvidence deleted(ThreadID threadID);

  // Projects one app-server notification. The six thread-list methods are matched exactly (case
  // sensitive); any other method gives no evidence and no failure. Pure: reads nothing but its
  // arguments. The generation cases and deliveryLag are never produced here.
  static std::expected<std::optional<AgentRuntimeConversationListChangeEvidence>,
                       AgentRuntimeConversationListChangeProjectionFailure>
  initFromNotification(std::string_view method, const std::optional<VadedJSONValue>& params);

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  friend bool operator==(const AgentRuntimeConversationListChangeEvidence&,
                         const AgentRuntimeConversationListChangeEvidence&) = default;

 private:
  AgentRuntimeConversationListChangeEvidence(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
