#pragma once
// Runs one admitted and reserved companion activation: its claim, the presentation coordinator that keeps
// the panel beside the target window, and the conversation host shown in the panel. The host starts and
// stops the coordinator, ends the conversation's current page exactly once with the reason the companion
// went away, and registers or cancels the activation's browser connection preparation. Only the host
// composition makes hosts; only the activation controller drives them, on the main thread:
//
//   auto host = CompanionHost::make({claim, coordinator, conversation, relay, source});  // inactive
//   co_await host->start();            // or host->cancelBeforeStart() when the activation is rolled back
//   co_await host->stop();             // the user closed it; or stopForTermination / takeCoordinatorFailure
#include <expected>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/companion/host/companion_browser_connection_preparing.hpp"
#include "app/companion/host/companion_host_configuration_failure.hpp"
#include "app/companion/host/companion_host_failure.hpp"
#include "app/companion/host/companion_host_lifecycle.hpp"
#include "app/companion/hosts/companion_conversation_hosting.hpp"
#include "app/companion/presentation/coordinator/companion_close_geometry_outcome.hpp"
#include "app/companion/presentation/coordinator/companion_coordinator_termination.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"
#include "app/companion/registry/companion_activation_claim.hpp"
#include "app/conversation/window/document/conversation_document_end_reason.hpp"
#include "app/shared_values/agent_submission_source.hpp"

namespace wayfern {

// Each operation that waits keeps the host alive until it ends.
class CompanionHost : public std::enable_shared_from_this<CompanionHost> {
 public:
  template <class T>
  using Outcome = std::expected<T, CompanionHostFailure>;

  struct Parts {
    CompanionActivationClaim claim;  // as reserved when the host was composed
    std::shared_ptr<CompanionPresentationCoordinator> coordinator;
    std::shared_ptr<CompanionConversationHosting> conversation;
    // Absent when the application composed no relay.
    std::shared_ptr<CompanionBrowserConnectionPreparing> browserConnectionPreparation;
    // Kept only when it names this activation and this window.
    std::optional<AgentCompanionSubmissionSource> browserPreparationSource;
  };

  // A host in `inactive`, once the coordinator and the conversation are found to serve the claim.
  static std::expected<std::shared_ptr<CompanionHost>, CompanionHostConfigurationFailure> make(Parts parts);
  // The first of the checks `make` runs that the parts fail.
  static std::expected<void, CompanionHostConfigurationFailure> validateConfiguration(
      const CompanionActivationClaim& claim, const CompanionPresentationCoordinator& coordinator,
      const CompanionConversationHosting& conversation);

  CompanionHost(const CompanionHost&) = delete;
  CompanionHost& operator=(const CompanionHost&) = delete;

  // From `inactive`: starts the coordinator. A failure of it ends the host `failed`.
  boost::asio::awaitable<Outcome<void>> start();
  // From `active`, the user closed the companion: what closing did to the target's geometry.
  boost::asio::awaitable<Outcome<CompanionCloseGeometryOutcome>> stop();
  // From `active`, the target window closed or its process ended.
  boost::asio::awaitable<Outcome<void>> stopForTermination(CompanionTargetTerminationEvidence evidence);
  // From `active`, once the coordinator failed on its own.
  Outcome<void> takeCoordinatorFailure();
  // From `inactive`: the activation gave the host up before starting it.
  Outcome<void> cancelBeforeStart();

  const CompanionActivationClaim& claimIdentity() const { return parts_.claim; }
  const std::shared_ptr<CompanionPresentationCoordinator>& coordinator() const { return parts_.coordinator; }
  const std::shared_ptr<CompanionConversationHosting>& conversation() const { return parts_.conversation; }
  CompanionHostLifecycle lifecycle() const { return lifecycle_; }

 private:
  explicit CompanionHost(Parts parts) : parts_(std::move(parts)) {}
  void cancelBrowserPreparation();
  // The one way out: ends the conversation's current page and enters the terminal lifecycle.
  void end(CompanionHostLifecycle terminal, ConversationDocumentEndReason reason, std::optional<std::string> detail);

  Parts parts_;
  CompanionHostLifecycle lifecycle_ = CompanionHostLifecycle::inactive;
};

}  // namespace wayfern
