// Each mode's one function, as the entry dispatches to it.
#include <memory>

#include "lifecycle_helper/deliver/delivery.hpp"
#include "lifecycle_helper/guard/process_guard.hpp"
#include "lifecycle_helper/modes/delivery_mode.hpp"
#include "lifecycle_helper/modes/process_guard_mode.hpp"
#include "lifecycle_helper/modes/serve_mode.hpp"
#include "lifecycle_helper/serve/serve_loop.hpp"
#include "lifecycle_helper/serve/server.hpp"

namespace lifecycle_helper {

lifecycle_protocol::LifecycleError runServe(const Configuration& configuration, const PeerValidation& peers) {
  return serveUntilFailure(std::make_unique<Server>(configuration, peers));
}

lifecycle_protocol::Decoded<void> runProcessGuard(const Configuration& configuration, const PeerValidation& peers) {
  return guardParentProcess(configuration, peers);
}

lifecycle_protocol::Decoded<void> runDelivery(const Configuration& configuration, const PeerValidation& peers) {
  return deliverHookEvent(configuration, peers);
}

}  // namespace lifecycle_helper
