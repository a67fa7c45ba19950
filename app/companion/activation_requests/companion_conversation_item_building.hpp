#pragma once
// How the request factory gets a companion's conversation pages: the first page it shows, and the
// maker of the pages its switch controller opens later. The application builds them as conversation
// web items over its runtime, settings, accounts and desktop services; tests build scripted pages.
#include <memory>
#include <optional>

#include "app/companion/hosts/companion_conversation_item.hpp"
#include "app/companion/hosts/companion_conversation_item_making.hpp"
#include "app/shared_values/agent_submission_source.hpp"
#include "app/shared_values/thread_id.hpp"

namespace wayfern {

class ConversationFirstMessageCoordinator;

// The companion every page of one request belongs to.
struct CompanionConversationItemContext {
  CompanionActivationID activationID;
  WindowIdentity targetWindow;  // the attachment picker is tied to it
  AgentSubmissionSourceSnapshot submissionSource;
};

class CompanionConversationItemBuilding {
 public:
  virtual ~CompanionConversationItemBuilding() = default;
  // The thread's page, or with none a new conversation whose first message goes through `firstMessage`.
  virtual std::shared_ptr<CompanionConversationItem> makeInitialItem(
      const CompanionConversationItemContext& context, const std::optional<ThreadID>& threadID,
      std::shared_ptr<ConversationFirstMessageCoordinator> firstMessage) = 0;
  virtual std::shared_ptr<CompanionConversationItemMaking> makeSwitchItems(
      const CompanionConversationItemContext& context) = 0;
};

}  // namespace wayfern
