#pragma once
// Opens the configured lifecycle socket, as a listener (bound, mode 0600, backlog 16; a file left at the
// path makes the bind fail, unless it is the socket of a dead listener of ours, which is removed first:
// stale_socket.hpp) or as a client connected within the configured time-out. The descriptor is
// close-on-exec and exactly non-blocking; it is the caller's, and a failing open closes it. Writes on it never raise SIGPIPE (the frame writer sends with MSG_NOSIGNAL).
//
// Failure codes: "socketDirectoryInvalid", "socketPathTooLong", "socketCreateFailed",
// "socketConfigureFailed", "socketBindFailed", "socketListenFailed", "socketConnectFailed", and for a
// connect that cannot complete at once the wait's "timeoutOutcomeUnknown", "disconnectedOutcomeUnknown" or
// "pollFailed".
#include "foundation/files/unique_descriptor.hpp"
#include "libs/lifecycle_protocol/lifecycle_failure.hpp"
#include "lifecycle_helper/configuration/configuration.hpp"

namespace lifecycle_helper {

enum class SocketRole { client, listener };

lifecycle_protocol::Result<foundation::UniqueDescriptor> openLifecycleSocket(const Configuration& configuration,
                                                                             SocketRole role);

}  // namespace lifecycle_helper
