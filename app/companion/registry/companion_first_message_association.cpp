#include "app/companion/registry/companion_first_message_association.hpp"

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace wayfern {
namespace {

using Outcome = FirstMessageBindingSwitchOutcome;

FirstMessageThreadBinding firstMessageBinding(const CompanionThreadBinding& binding) {
  return {binding.bindingID.bindingID.rawValue, binding.bindingRevision.rawValue, binding.threadID};
}

FirstMessageThreadBinding firstMessageBinding(const ThreadWindowBindingSnapshot& snapshot) {
  return {snapshot.id.rawValue, snapshot.revision.rawValue, snapshot.threadID};
}

CompanionThreadBinding companionBinding(const FirstMessageThreadBinding& binding) {
  return {CompanionWindowBindingID{ThreadWindowBindingID{binding.bindingID}},
          ThreadWindowBindingRevision{binding.bindingRevision}, binding.threadID};
}

FirstMessageCompanionRefusal refusalOf(const CompanionActivationRegistryError& error) {
  return firstMessageRefusalOf(error);
}

FirstMessageCompanionRefusal refusalOf(const ThreadWindowBindingStoreFailure& failure) {
  return {std::string(foundation::caseName(failure.kind())), failure.describe()};
}

Outcome outcomeOf(CompanionConversationBindingSwitchResult result) {
  return std::visit(
      [](auto& step) -> Outcome {
        using Step = std::decay_t<decltype(step)>;
        if constexpr (std::is_same_v<Step, CompanionConversationBindingSwitchResult::succeeded>) {
          return {Outcome::Succeeded{firstMessageBinding(step.binding)}};
        } else if constexpr (std::is_same_v<Step, CompanionConversationBindingSwitchResult::persistenceFailed>) {
          return {Outcome::PersistenceFailed{refusalOf(step.failure)}};
        } else {
          return {Outcome::RegistryFailed{firstMessageBinding(step.binding), firstMessageBinding(step.replacement),
                                          refusalOf(step.failure)}};
        }
      },
      result.value);
}

}  // namespace

FirstMessageCompanionRefusal firstMessageRefusalOf(const CompanionActivationRegistryError& error) {
  const std::string code(error.code());
  return {code, "the companion's activation registry refused the thread association (" + code + ")"};
}

CompanionConversationAssociationPlan CompanionFirstMessageAssociation::companionPlan(
    const FirstMessageAssociationPlan& plan) const {
  std::optional<CompanionThreadBinding> expected;
  if (plan.expected) expected = companionBinding(*plan.expected);
  return CompanionConversationAssociationPlan{
      .threadID = plan.threadID,
      .expected = std::move(expected),
      .replacement =
          CreateThreadWindowBindingCommand{
              .id = ThreadWindowBindingID{plan.bindingID},
              .threadID = plan.threadID,
              .relation = ThreadWindowBindingRelation::origin(),
              .creationSource = ThreadWindowBindingCreationSource::userConfirmed(),
              .recoveryDescriptor = recoveryDescriptor_,
              .evidence = {ThreadWindowBindingEvidence::userConfirmed(),
                           ThreadWindowBindingEvidence::currentWindowInstance(bindingSwitch_.target())},
              .committedAt = ThreadWindowBindingTime{plan.committedAt},
          },
  };
}

boost::asio::awaitable<std::expected<std::optional<FirstMessageThreadBinding>, FirstMessageCompanionRefusal>>
CompanionFirstMessageAssociation::currentThreadAssociation() {
  auto claim = co_await bindingSwitch_.activationRegistry().claimForActivation(bindingSwitch_.activationID());
  if (!claim) co_return std::unexpected(refusalOf(claim.error()));
  if (const auto* bound = claim->binding()) co_return firstMessageBinding(*bound);
  co_return std::optional<FirstMessageThreadBinding>{};
}

boost::asio::awaitable<FirstMessageBindingSwitchOutcome> CompanionFirstMessageAssociation::switchBinding(
    FirstMessageAssociationPlan plan) {
  co_return outcomeOf(co_await bindingSwitch_.switchBinding(companionPlan(plan)));
}

boost::asio::awaitable<FirstMessageBindingSwitchOutcome> CompanionFirstMessageAssociation::associateInRegistry(
    FirstMessageAssociationPlan plan, FirstMessageThreadBinding binding, FirstMessageThreadBinding replacement) {
  auto associated = co_await bindingSwitch_.registryStep(companionPlan(plan), companionBinding(replacement));
  if (!associated) co_return Outcome{Outcome::RegistryFailed{binding, replacement, refusalOf(associated.error())}};
  co_return Outcome{Outcome::Succeeded{binding}};
}

}  // namespace wayfern
