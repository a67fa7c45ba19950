#pragma once
#include "lifecycle_helper/modes/lifecycle_seam.hpp"

namespace wayfern::lifecycle {

struct Server;

// Serve mode on the calling (main) thread: listens on the configured socket, writes Ready to the parent
// and relays each delivered Stop-hook event. Returns only with a failure of the start or the listener;
// every other end ends the process itself.
Failure runServe(Server& server);

}  // namespace wayfern::lifecycle
