#include "app/runtime_composition/vodidud_route_restoring_relay.hpp"

#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

VodiDUDRouteRestoringRelay::VodiDUDRouteRestoringRelay(std::shared_ptr<MacOSResponsesRelayProcess> relay,
                                                       std::shared_ptr<VodiDUDModelServiceActor> modelService)
    : relay_(std::move(relay)), modelService_(std::move(modelService)) {
  if (!relay_ || !modelService_) foundation::contractViolation("the route-restoring relay requires a relay and a model service");
}

boost::asio::awaitable<std::expected<std::string, VadedAppServerFailure>> VodiDUDRouteRestoringRelay::start(
    UnexpectedExitHandler onUnexpectedExit) {
  auto started = co_await relay_->start(std::move(onUnexpectedExit));
  if (started) co_await modelService_->startRouteRestore(relay_);
  co_return started;
}

boost::asio::awaitable<bool> VodiDUDRouteRestoringRelay::terminateChild() {
  // The service lets go first, so none of its work runs against a relay on its way out.
  co_await modelService_->cancelPendingWork();
  co_return co_await relay_->terminateChild();
}

boost::asio::awaitable<std::optional<std::int32_t>> VodiDUDRouteRestoringRelay::childProcessIdentifier() {
  return relay_->childProcessIdentifier();
}

}  // namespace wayfern
