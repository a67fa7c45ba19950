#pragma once
// The two kinds of page the switch controller makes: one that resumes a history thread and reports
// the resume to its monitor, and the unbound page of a new task with a first-message coordinator of
// its own. The activation's composition provides them with the companion's runtime, settings,
// accounts and target window.
#include <memory>

#include "app/companion/hosts/companion_conversation_item.hpp"

namespace wayfern {

class CompanionConversationItemMaking {
 public:
  virtual ~CompanionConversationItemMaking() = default;
  virtual std::shared_ptr<CompanionConversationItem> makeResumeItem(
      const ThreadID& threadID, std::shared_ptr<ConversationThreadResumeMonitor> monitor) = 0;
  virtual std::shared_ptr<CompanionConversationItem> makeNewTaskItem() = 0;
};

}  // namespace wayfern
