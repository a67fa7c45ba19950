#pragma once
#include "lifecycle_helper/configuration/configuration.hpp"
#include "lifecycle_helper/sockets/peer_validation.hpp"

namespace lifecycle_helper {

// process-guard: registers the parent with the application's process-lifecycle service, tells the parent
// whether it was accepted, passes the service's one "shutdown" on and carries the parent's "closed" back,
// ending with the service's "ack". Trusts only an application signed for release.
lifecycle_protocol::Decoded<void> guardParentProcess(const Configuration& configuration, const PeerValidation& peers);

}  // namespace lifecycle_helper
