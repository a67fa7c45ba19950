// The host's configuration check and its lifecycle operations. Every path out of `active` or `inactive`
// goes through `end`, so the conversation's current page is ended exactly once.
#include "app/companion/host/companion_host.hpp"

#include <string>
#include <utility>

#include "app/conversation/window/document/conversation_document_end_reason.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {

namespace {

using Lifecycle = CompanionHostLifecycle;
using EndReason = ConversationDocumentEndReason;
using Failure = CompanionHostFailure;

// Diagnostic only: the coordinator failure's stable code, qualified by its type.
std::string failureDetail(const CompanionPresentationCoordinatorFailure& failure) {
  return foundation::qualifiedText("CompanionPresentationCoordinatorFailure", failure.code());
}

std::string presentationStateDetail(const CompanionPresentationState& state) {
  if (const auto* failed = std::get_if<CompanionPresentationState::failed>(&state.value)) {
    return foundation::FailureText("failed").raw("failure", failureDetail(failed->failure)).plain();
  }
  return "notFailed";
}

// The end of the target as its evidence tells it: its window closed, or its process ended.
bool processTerminated(CompanionTargetTerminationEvidence evidence) {
  return evidence == CompanionTargetTerminationEvidence::processTerminated;
}

}  // namespace

std::expected<void, CompanionHostConfigurationFailure> CompanionHost::validateConfiguration(
    const CompanionActivationClaim& claim, const CompanionPresentationCoordinator& coordinator,
    const CompanionConversationHosting& conversation) {
  using Configuration = CompanionHostConfigurationFailure;
  const CompanionActivationContext& context = coordinator.activationContext();
  if (context.activationID != claim.activationID) {
    return std::unexpected(Configuration::activationMismatch(claim.activationID, context.activationID));
  }
  if (auto thread = claim.threadAssociation.boundThreadID(), shown = conversation.currentThreadID(); thread != shown) {
    return std::unexpected(Configuration::conversationThreadMismatch(std::move(thread), std::move(shown)));
  }
  if (conversation.activationID() != claim.activationID) {
    return std::unexpected(Configuration::conversationActivationMismatch(claim.activationID, conversation.activationID()));
  }
  if (context.surfaceID != claim.surfaceID) {
    return std::unexpected(Configuration::surfaceMismatch(claim.surfaceID, context.surfaceID));
  }
  if (const SurfaceID& gated = coordinator.executionScope().surfaceID; gated != claim.surfaceID) {
    return std::unexpected(Configuration::surfaceMismatch(claim.surfaceID, gated));
  }
  if (context.resolvedIdentity != claim.window) {
    return std::unexpected(Configuration::windowMismatch(claim.window, context.resolvedIdentity));
  }
  return {};
}

std::expected<std::shared_ptr<CompanionHost>, CompanionHostConfigurationFailure> CompanionHost::make(Parts parts) {
  if (!parts.coordinator || !parts.conversation) {
    foundation::contractViolation("a companion host is made with a coordinator and a conversation host");
  }
  if (auto checked = validateConfiguration(parts.claim, *parts.coordinator, *parts.conversation); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  return std::shared_ptr<CompanionHost>(new CompanionHost(std::move(parts)));
}

boost::asio::awaitable<CompanionHost::Outcome<void>> CompanionHost::start() {
  const auto keepAlive = shared_from_this();
  if (lifecycle_ != Lifecycle::inactive) co_return std::unexpected(Failure::startOutsideInactive(lifecycle_));
  lifecycle_ = Lifecycle::starting;
  auto started = co_await parts_.coordinator->start();
  if (started) {
    lifecycle_ = Lifecycle::active;
    if (parts_.browserConnectionPreparation && parts_.browserPreparationSource) {
      parts_.browserConnectionPreparation->registerSource(*parts_.browserPreparationSource);
    }
    co_return Outcome<void>{};
  }
  cancelBrowserPreparation();
  // The coordinator retires its panel in the background once it failed; the host reports after that.
  co_await parts_.coordinator->awaitFailureRetirement();
  end(Lifecycle::failed, EndReason::hostCoordinatorStartFailed, failureDetail(started.error()));
  co_return std::unexpected(Failure::coordinator(std::move(started.error())));
}

boost::asio::awaitable<CompanionHost::Outcome<CompanionCloseGeometryOutcome>> CompanionHost::stop() {
  const auto keepAlive = shared_from_this();
  if (lifecycle_ != Lifecycle::active) co_return std::unexpected(Failure::stopOutsideActive(lifecycle_));
  lifecycle_ = Lifecycle::stopping;
  cancelBrowserPreparation();
  auto stopped = co_await parts_.coordinator->stop();
  if (!stopped) {
    end(Lifecycle::failed, EndReason::hostUserCloseFailed, failureDetail(stopped.error()));
    co_return std::unexpected(Failure::coordinator(std::move(stopped.error())));
  }
  end(Lifecycle::stopped, EndReason::hostUserCloseSucceeded, std::nullopt);
  co_return std::move(*stopped);
}

boost::asio::awaitable<CompanionHost::Outcome<void>> CompanionHost::stopForTermination(
    CompanionTargetTerminationEvidence evidence) {
  const auto keepAlive = shared_from_this();
  if (lifecycle_ != Lifecycle::active) co_return std::unexpected(Failure::stopOutsideActive(lifecycle_));
  lifecycle_ = Lifecycle::stopping;
  cancelBrowserPreparation();
  auto stopped = co_await parts_.coordinator->stopForTargetTermination(evidence);
  if (!stopped) {
    end(Lifecycle::failed, targetCloseFailed(processTerminated(evidence)), failureDetail(stopped.error()));
    co_return std::unexpected(Failure::coordinator(std::move(stopped.error())));
  }
  end(Lifecycle::stopped, targetEnded(processTerminated(evidence)), std::nullopt);
  co_return Outcome<void>{};
}

CompanionHost::Outcome<void> CompanionHost::takeCoordinatorFailure() {
  if (lifecycle_ != Lifecycle::active) return std::unexpected(Failure::stopOutsideActive(lifecycle_));
  if (const auto coordinatorLifecycle = parts_.coordinator->lifecycle();
      coordinatorLifecycle != CompanionPresentationCoordinatorLifecycle::failed) {
    return std::unexpected(Failure::coordinatorFailureExpected(coordinatorLifecycle));
  }
  cancelBrowserPreparation();
  end(Lifecycle::failed, EndReason::hostCoordinatorFailed, presentationStateDetail(parts_.coordinator->presentationState()));
  return {};
}

CompanionHost::Outcome<void> CompanionHost::cancelBeforeStart() {
  if (lifecycle_ != Lifecycle::inactive) return std::unexpected(Failure::stopOutsideActive(lifecycle_));
  cancelBrowserPreparation();
  end(Lifecycle::stopped, EndReason::hostCancelledBeforeStart, std::nullopt);
  return {};
}

void CompanionHost::cancelBrowserPreparation() {
  if (parts_.browserConnectionPreparation) parts_.browserConnectionPreparation->cancel(parts_.claim.activationID);
}

void CompanionHost::end(CompanionHostLifecycle terminal, ConversationDocumentEndReason reason,
                        std::optional<std::string> detail) {
  // Only a failure's reason carries its description.
  if (!carriesFailureDetail(reason)) detail.reset();
  parts_.conversation->retireCurrentItem(std::string(text(reason)), std::move(detail));
  lifecycle_ = terminal;
}

}  // namespace wayfern
