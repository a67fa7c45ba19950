#pragma once
#include "foundation/files/unique_descriptor.hpp"

namespace wayfern::lifecycle {

struct Server;

// One delivering helper's connection: its one request relayed to the parent as a stop frame, and the
// parent's acknowledgement, or a negative one of ours, written back. Requests that fail a check are
// closed without a frame. Ends by counting the connection off.
void serveConnection(Server& server, foundation::UniqueDescriptor connection);

}  // namespace wayfern::lifecycle
