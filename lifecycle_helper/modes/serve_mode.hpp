#pragma once
// Serve mode: listens on the configured socket, admits other helper instances and relays each Stop-hook
// event to the parent on standard output, answering with the parent's acknowledgement. It ends the
// process itself when it ends in order or on a signal, so a return is always its failure.
#include "libs/lifecycle_protocol/lifecycle_failure.hpp"
#include "lifecycle_helper/configuration/configuration.hpp"
#include "lifecycle_helper/sockets/peer_validation.hpp"

namespace lifecycle_helper {

lifecycle_protocol::LifecycleError runServe(const Configuration& configuration, const PeerValidation& peers);

}  // namespace lifecycle_helper
