#pragma once
#include "foundation/files/unique_descriptor.hpp"

namespace lifecycle_helper {

struct Server;

// One delivering helper's connection: its one request relayed to the parent as a stop frame, and the
// parent's acknowledgement, or a negative one of ours, written back. A request that fails a check is
// closed without a frame. Ends by counting the connection off.
void serveConnection(Server& server, foundation::UniqueDescriptor connection);

}  // namespace lifecycle_helper
