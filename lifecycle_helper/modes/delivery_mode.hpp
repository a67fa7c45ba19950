#pragma once
// Deliver and deliver-session modes: read one Stop-hook event from standard input and deliver it to the
// serving helper at the configured socket, or to the session's serving helper found in the registry under
// the configured root. Success is an accepted acknowledgement, or (deliver-session) no serving helper
// registered for the session.
#include "libs/lifecycle_protocol/lifecycle_failure.hpp"
#include "lifecycle_helper/configuration/configuration.hpp"
#include "lifecycle_helper/sockets/peer_validation.hpp"

namespace lifecycle_helper {

lifecycle_protocol::Decoded<void> runDelivery(const Configuration& configuration, const PeerValidation& peers);

}  // namespace lifecycle_helper
