#pragma once
// What the host, its composition, the activation controller and the open and toggle entry points see of
// a companion's conversation host: whom it was made for, the thread its current page shows, ending that
// page with the reason the companion went away, and a new task from its switch controller. Main thread only.
#include <optional>
#include <string>

#include "app/shared_values/companion_activation_id.hpp"
#include "app/companion/hosts/companion_conversation_host_id.hpp"
#include "app/conversation/history_list/home_history_conversation.hpp"
#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

class CompanionConversationHosting {
 public:
  virtual ~CompanionConversationHosting() = default;

  // The key of the host collection's conversation index; never changes.
  virtual const CompanionConversationHostID& hostID() const = 0;
  // The activation the host was made for; never changes.
  virtual const CompanionActivationID& activationID() const = 0;
  // The thread of the current page; none for a conversation not started yet.
  virtual std::optional<ThreadID> currentThreadID() const = 0;
  // Ends the current page with a lower-case, hyphenated reason ("host-user-close-succeeded") and, for a
  // failure, its text as detail.
  virtual void retireCurrentItem(const std::string& reason, std::optional<std::string> detail = std::nullopt) = 0;
  // A new task from the attached switch controller; `blocked` while none is attached.
  virtual CompanionConversationNewTaskRequestOutcome requestNewTask() = 0;
};

}  // namespace wayfern
