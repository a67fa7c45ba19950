#pragma once
// The companion side of a first message, as the coordinator reaches it: which thread the companion's
// activation shows, and writing the new thread's window binding in the binding store and then in the
// activation registry. The conversation layer cannot see the companion's own types, so it speaks in
// these values; the companion implements the interface over its binding switch and registry.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/page_bridge/bridge/conversation_first_message_coordinator_failure.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// One window binding of a thread: its id and the revision the association was taken from.
struct FirstMessageThreadBinding {
  foundation::Uuid bindingID;
  std::uint64_t bindingRevision = 0;
  ThreadID threadID;
  friend bool operator==(const FirstMessageThreadBinding&, const FirstMessageThreadBinding&) = default;
};

// The binding a first message makes for its thread, fixed once the thread exists: a retry writes the
// same binding (same id, same time), never a second one.
struct FirstMessageAssociationPlan {
  ThreadID threadID;
  std::optional<FirstMessageThreadBinding> expected;  // what the activation showed; none while unbound
  foundation::Uuid bindingID;                          // the new binding's id
  std::chrono::sys_time<std::chrono::microseconds> committedAt;
  friend bool operator==(const FirstMessageAssociationPlan&, const FirstMessageAssociationPlan&) = default;
};

// How far writing a plan got.
struct FirstMessageBindingSwitchOutcome {
  // The store holds `binding` and the registry the matching association.
  struct Succeeded {
    FirstMessageThreadBinding binding;
  };
  // The store refused or failed the write: nothing changed anywhere.
  struct PersistenceFailed {
    FirstMessageCompanionRefusal failure;
  };
  // The store holds `binding`; the registry refused to adopt `replacement`.
  struct RegistryFailed {
    FirstMessageThreadBinding binding;
    FirstMessageThreadBinding replacement;
    FirstMessageCompanionRefusal failure;
  };
  std::variant<Succeeded, PersistenceFailed, RegistryFailed> value;
};

class FirstMessageCompanionAssociation {
 public:
  virtual ~FirstMessageCompanionAssociation() = default;

  // The binding the activation shows now, none while unbound; a refusal when the activation has no
  // claim. The claim's lifecycle is not looked at.
  virtual boost::asio::awaitable<std::expected<std::optional<FirstMessageThreadBinding>, FirstMessageCompanionRefusal>>
  currentThreadAssociation() = 0;
  // Writes the plan's binding (a transfer from `expected` when there is one), then associates it.
  virtual boost::asio::awaitable<FirstMessageBindingSwitchOutcome> switchBinding(FirstMessageAssociationPlan plan) = 0;
  // The registry step alone, for a binding the store already holds: `Succeeded` with `binding`, or
  // `RegistryFailed`.
  virtual boost::asio::awaitable<FirstMessageBindingSwitchOutcome> associateInRegistry(
      FirstMessageAssociationPlan plan, FirstMessageThreadBinding binding, FirstMessageThreadBinding replacement) = 0;
};

}  // namespace wayfern
