#pragma once
// What the agent runtime bus shares with the conversation items: set when the bus is made, never
// replaced.
#include <memory>

#include "app/agent_runtime/infrastructure/model_services/conversation_model_service_store.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_store.hpp"

namespace wayfern {

class ScreenCapturePermissionPromptCoordinator;

struct AgentRuntimeBusConversationShares {
  // Where the submissions' provenance is kept; absent when composing: the bus keeps one of its own.
  std::shared_ptr<AgentSubmissionProvenanceStore> submissionProvenanceStore = nullptr;
  // The model service of each conversation; absent: every thread is served by the maker's service.
  std::shared_ptr<ConversationModelServiceStore> conversationModelServices = nullptr;
  // Where the turns' screen-capture prompts wait for their page's answer; the bus only hands it to the
  // conversations. Absent: no page shows or answers a prompt.
  std::shared_ptr<ScreenCapturePermissionPromptCoordinator> screenCapturePrompts = nullptr;
};

}  // namespace wayfern
