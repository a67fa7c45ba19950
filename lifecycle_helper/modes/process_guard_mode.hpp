#pragma once
// Process-guard mode: registers the parent process with the application's process-lifecycle service at
// the configured socket and relays the service's and the parent's frames. Success is an orderly end:
// a rejection or the final "ack" passed on to the parent.
#include "libs/lifecycle_protocol/lifecycle_failure.hpp"
#include "lifecycle_helper/configuration/configuration.hpp"
#include "lifecycle_helper/sockets/peer_validation.hpp"

namespace lifecycle_helper {

lifecycle_protocol::Decoded<void> runProcessGuard(const Configuration& configuration, const PeerValidation& peers);

}  // namespace lifecycle_helper
