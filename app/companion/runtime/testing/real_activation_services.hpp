#pragma once
// For the runtime's tests and figures: the real activation controller over the real binding store (on a
// binding file under a temporary data home), the real registry, the real host collection and the real
// closed-window proof store, all on one executor. The controller's own compositions are refused: the
// tests open companions by hand.
#include <boost/asio/any_io_executor.hpp>

#include <memory>

#include "app/companion/activation/companion_activation_controller.hpp"
#include "app/companion/bindings/macos_thread_window_binding_store.hpp"
#include "app/companion/bindings/testing/application_binding_file.hpp"
#include "app/companion/closed_window_proofs/companion_closed_window_proof_store.hpp"
#include "app/companion/host/companion_host_collection.hpp"
#include "app/companion/registry/companion_activation_registry.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern::companion_runtime_testing {

class RefusingHostComposition final : public CompanionHostComposing {
 public:
  std::expected<std::shared_ptr<CompanionHost>, CompanionHostCompositionFailure> composeHost(
      CompanionHostCompositionRequest request) override {
    return std::unexpected(CompanionHostCompositionFailure::claimNotReserved(request.claim.lifecycle));
  }
};

struct RealActivationServices {
  RealActivationServices(const boost::asio::any_io_executor& executor, foundation::Clock& clock)
      : store(executor, ThreadWindowBindingFile(testing::applicationBindingFileUnder(dataHome.path()))),
        registry(executor),
        proofs(executor, clock),
        controller(CompanionActivationController::make(
            executor, {.registry = registry,
                       .hosts = hosts,
                       .bindingStore = store,
                       .captureScopeID = captureScopeID,
                       .composition = composition,
                       .closedWindowProofStore = proofs})) {}

  foundation::testing::TemporaryDirectory dataHome;
  // This run's, which the windows the controller admits must be captured in.
  const WindowInstanceCaptureScopeID captureScopeID{foundation::Uuid::random()};
  MacOSThreadWindowBindingStore store;
  CompanionActivationRegistry registry;
  CompanionHostCollection hosts;
  RefusingHostComposition composition;
  CompanionClosedWindowProofStore proofs;
  std::shared_ptr<CompanionActivationController> controller;
};

}  // namespace wayfern::companion_runtime_testing
