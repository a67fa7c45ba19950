#pragma once
#include <memory>

#include "libs/lifecycle_protocol/lifecycle_failure.hpp"

namespace lifecycle_helper {

struct Server;

// Serve mode on the calling (main) thread: listens on the configured socket, writes Ready to the parent
// and relays each delivered Stop-hook event. Returns only with a failure of the start or the listener;
// every other end ends the process itself. The server lives to the process's end once serving threads
// use it; a start refused before then frees it.
lifecycle_protocol::Failure serveUntilFailure(std::unique_ptr<Server> server);

}  // namespace lifecycle_helper
