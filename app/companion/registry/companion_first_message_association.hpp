#pragma once
// The companion side of a conversation's first message: reads which thread the activation shows and
// writes the new thread's origin binding of the companion's window through the activation's binding
// switch, translating between the companion's values and the words the first-message coordinator
// speaks.
#include "app/companion/model/binding/thread_window_recovery_descriptor.hpp"
#include "app/companion/registry/companion_conversation_binding_switch.hpp"
#include "app/conversation/first_message/coordinator/first_message_companion_association.hpp"

namespace wayfern {

// A registry refusal in the first-message coordinator's words.
FirstMessageCompanionRefusal firstMessageRefusalOf(const CompanionActivationRegistryError& error);

class CompanionFirstMessageAssociation final : public FirstMessageCompanionAssociation {
 public:
  // `recoveryDescriptor` describes the target window; every binding made for it carries the descriptor.
  CompanionFirstMessageAssociation(CompanionConversationBindingSwitch bindingSwitch,
                                   ThreadWindowRecoveryDescriptor recoveryDescriptor)
      : bindingSwitch_(std::move(bindingSwitch)), recoveryDescriptor_(std::move(recoveryDescriptor)) {}

  boost::asio::awaitable<std::expected<std::optional<FirstMessageThreadBinding>, FirstMessageCompanionRefusal>>
  currentThreadAssociation() override;
  boost::asio::awaitable<FirstMessageBindingSwitchOutcome> switchBinding(FirstMessageAssociationPlan plan) override;
  boost::asio::awaitable<FirstMessageBindingSwitchOutcome> associateInRegistry(
      FirstMessageAssociationPlan plan, FirstMessageThreadBinding binding, FirstMessageThreadBinding replacement) override;

  // The binding switch's plan for a first-message plan: an origin binding of the target window, made
  // with the user's confirmation.
  CompanionConversationAssociationPlan companionPlan(const FirstMessageAssociationPlan& plan) const;

 private:
  const CompanionConversationBindingSwitch bindingSwitch_;
  const ThreadWindowRecoveryDescriptor recoveryDescriptor_;
};

}  // namespace wayfern
