#pragma once
// What the activation controller uses of the conversation host a request carries: whom it was created
// for, the thread its current item shows, and ending that item when the activation gives up on it.
#include <optional>
#include <string>

#include "app/companion/binding_model/companion_activation_id.hpp"
#include "app/shared_values/thread_id.hpp"

namespace wayfern {

class CompanionActivationConversation {
 public:
  virtual ~CompanionActivationConversation() = default;

  // The activation the host was created for; it never changes.
  virtual CompanionActivationID activationID() const = 0;
  // The thread of the current item; none for a conversation not started yet.
  virtual std::optional<ThreadID> currentThreadID() const = 0;
  // Ends the current item with a lower-case, hyphenated reason ("activation-admission-failed").
  virtual void retireCurrentItem(const std::string& endReason) = 0;
};

}  // namespace wayfern
