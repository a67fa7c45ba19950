#include "app/companion/registry/companion_conversation_binding_switch.hpp"

#include <utility>

namespace wayfern {

using Result = CompanionConversationBindingSwitchResult;

boost::asio::awaitable<ThreadWindowBindingStoreResult<ThreadWindowBindingSnapshot>>
CompanionConversationBindingSwitch::storeStep(const CompanionConversationAssociationPlan& plan) const {
  if (!plan.expected) co_return co_await bindingStore_->createBinding(plan.replacement);
  // Named before the await: GCC destroys an aggregate temporary built inside a co_await expression twice.
  TransferThreadWindowBindingCommand transfer{
      .incumbentBindingID = plan.expected->bindingID.bindingID,
      .incumbentExpectedRevision = plan.expected->bindingRevision,
      .replacement = plan.replacement,
      .transferredWindow = target_,
      // The same instant as the replacement's: the store refuses a transfer whose times differ.
      .committedAt = plan.replacement.committedAt,
  };
  auto transferred = co_await bindingStore_->transferBinding(std::move(transfer));
  if (!transferred) co_return std::unexpected(std::move(transferred.error()));
  co_return std::move(transferred->created);
}

boost::asio::awaitable<CompanionActivationRegistryResult<CompanionActivationClaim>>
CompanionConversationBindingSwitch::registryStep(const CompanionConversationAssociationPlan& plan,
                                                 const CompanionThreadBinding& replacement) const {
  if (!plan.expected) co_return co_await activationRegistry_->associateThread(activationID_, replacement);
  co_return co_await activationRegistry_->replaceThreadAssociation(activationID_, *plan.expected, replacement);
}

boost::asio::awaitable<Result> CompanionConversationBindingSwitch::switchBinding(
    CompanionConversationAssociationPlan plan) const {
  auto stored = co_await storeStep(plan);
  if (!stored) co_return Result::persistenceFailed{std::move(stored.error())};
  const CompanionThreadBinding replacement{CompanionWindowBindingID{stored->id}, stored->revision, stored->threadID};
  auto associated = co_await registryStep(plan, replacement);
  if (!associated) co_return Result::registryFailed{std::move(*stored), replacement, std::move(associated.error())};
  co_return Result::succeeded{std::move(*stored)};
}

}  // namespace wayfern
