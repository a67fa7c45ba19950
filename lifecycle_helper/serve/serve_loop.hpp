#pragma once
#include "libs/lifecycle_protocol/lifecycle_failure.hpp"

namespace lifecycle_helper {

struct Server;

// Serve mode on the calling (main) thread: listens on the configured socket, writes Ready to the parent
// and relays each delivered Stop-hook event. Returns only with a failure of the start or the listener;
// every other end ends the process itself.
lifecycle_protocol::Failure serveUntilFailure(Server& server);

}  // namespace lifecycle_helper
