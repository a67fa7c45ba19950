#pragma once
#include "lifecycle_helper/configuration/configuration.hpp"
#include "lifecycle_helper/sockets/peer_validation.hpp"

namespace lifecycle_helper {

// deliver and deliver-session: one Stop-hook event from standard input to the serving helper at
// --socket, or to the one the session registry under --root names for the event's session. Succeeds when
// the serving side took the event, and in deliver-session when the session has no serving helper.
lifecycle_protocol::Decoded<void> deliverHookEvent(const Configuration& configuration, const PeerValidation& peers);

}  // namespace lifecycle_helper
