#pragma once
// What a conversation host asks of the switch controller attached to it: a new task for the page that
// asked for one, and letting go when the host retires its page.
#include "app/conversation/history_list/home_history_conversation.hpp"

namespace wayfern {

class CompanionConversationSwitching {
 public:
  virtual ~CompanionConversationSwitching() = default;
  virtual CompanionConversationNewTaskRequestOutcome requestNewTask() = 0;
  // Makes running switch work stale; the controller changes no state.
  virtual void detach() = 0;
};

}  // namespace wayfern
