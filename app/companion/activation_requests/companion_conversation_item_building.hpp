#pragma once
// How the request factory gets a companion's conversation pages: the first page it shows, and the
// maker of the pages its switch controller opens later. The application builds them as conversation
// web items over its runtime, settings, accounts and desktop services; tests build scripted pages.
#include <functional>
#include <memory>
#include <optional>

#include "app/companion/hosts/companion_conversation_item.hpp"
#include "app/companion/hosts/companion_conversation_item_making.hpp"
#include "app/shared_values/agent_submission_source.hpp"
#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

class ConversationFirstMessageCoordinator;
class ConversationWorkspacePreparation;

// The first message of a new companion conversation: the coordinator that binds its thread to the
// target window, and the workspace it makes, which the page removes when it goes without a thread.
struct CompanionConversationFirstMessage {
  std::shared_ptr<ConversationFirstMessageCoordinator> coordinator;
  std::shared_ptr<ConversationWorkspacePreparation> workspace;
};

// The companion every page of one request belongs to.
struct CompanionConversationItemContext {
  CompanionActivationID activationID;
  WindowIdentity targetWindow;  // the attachment picker is tied to it
  AgentSubmissionSourceSnapshot submissionSource;
  // A first message of its own for each new conversation page, under a fresh workspace id.
  std::function<CompanionConversationFirstMessage()> newFirstMessage;
};

class CompanionConversationItemBuilding {
 public:
  virtual ~CompanionConversationItemBuilding() = default;
  // The thread's page, or without one a new conversation with `firstMessage`.
  virtual std::shared_ptr<CompanionConversationItem> makeInitialItem(
      const CompanionConversationItemContext& context, const std::optional<ThreadID>& threadID,
      std::optional<CompanionConversationFirstMessage> firstMessage) = 0;
  virtual std::shared_ptr<CompanionConversationItemMaking> makeSwitchItems(
      const CompanionConversationItemContext& context) = 0;
};

}  // namespace wayfern
