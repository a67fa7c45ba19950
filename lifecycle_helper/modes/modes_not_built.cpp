// The modes whose relays are not built yet: each refuses to run with its own failure, never reporting an
// orderly end it did not reach.
#include "lifecycle_helper/modes/delivery_mode.hpp"
#include "lifecycle_helper/modes/process_guard_mode.hpp"
#include "lifecycle_helper/modes/serve_mode.hpp"

namespace lifecycle_helper {
namespace {

constexpr std::string_view kModeUnavailable = "modeUnavailable";

}  // namespace

lifecycle_protocol::LifecycleError runServe(const Configuration&, const PeerValidation&) {
  return lifecycle_protocol::Failure{std::string(kModeUnavailable)};
}

lifecycle_protocol::Decoded<void> runProcessGuard(const Configuration&, const PeerValidation&) {
  return lifecycle_protocol::failed(kModeUnavailable);
}

lifecycle_protocol::Decoded<void> runDelivery(const Configuration&, const PeerValidation&) {
  return lifecycle_protocol::failed(kModeUnavailable);
}

}  // namespace lifecycle_helper
