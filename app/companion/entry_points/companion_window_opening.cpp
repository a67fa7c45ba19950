#include "app/companion/entry_points/companion_window_opening.hpp"

#include <utility>

#include "app/companion/activation/companion_activation_controller.hpp"
#include "app/companion/bindings/thread_window_binding_storing.hpp"
#include "app/companion/desktop/macos_companion_recovery_descriptor_capture.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<CompanionActivationClaim, CompanionWindowOpeningFailure>> openCompanionForWindow(
    const CompanionEntryServices& services, WindowIdentity window, WindowObservationID observationID,
    CompanionInitialTargetActivationPolicy policy) {
  const CompanionActivationID activationID{foundation::Uuid::random()};
  auto capture = co_await services.descriptorCapture->captureDescriptor(window);
  if (!capture)
    co_return std::unexpected(CompanionWindowOpeningFailure::recoveryDescriptor(std::move(capture).error()));
  auto displayName = capture->applicationDisplayName.value_or(capture->descriptor.bundleIdentifier());
  CompanionActivationTarget target{
      .windowInstance = {window, observationID, services.captureScopeID, ThreadWindowBindingTime::now()},
      .recoveryDescriptor = std::move(capture->descriptor),
      .applicationDisplayName = std::move(displayName)};

  // The binding this window already has, revised to this instance, names the thread to show.
  auto bound =
      co_await services.bindingStore->reviseWindowInstanceEvidence(target.windowInstance, target.recoveryDescriptor);
  if (!bound) co_return std::unexpected(CompanionWindowOpeningFailure::bindingStore(std::move(bound).error()));
  std::optional<ThreadID> threadID;
  if (*bound) threadID = (*bound)->threadID;

  auto request = services.makeRequest(target, activationID, threadID, policy);
  if (!request) co_return std::unexpected(CompanionWindowOpeningFailure::requestFactory(std::move(request).error()));
  auto claim = co_await services.activationController->activate(std::move(*request));
  if (!claim) co_return std::unexpected(CompanionWindowOpeningFailure::activation(std::move(claim).error()));
  co_return std::move(*claim);
}

}  // namespace wayfern
