#pragma once
// A listener that died without its clean-up (killed, say) leaves its socket file behind, and a new
// listener's bind at that path fails. Such a file is removed only when it is plainly a dead listener of
// ours: a socket (not a link to one) of this user with the mode a listener gives its file, which refuses a
// connection. A file anyone listens on, another user's, or any other kind of file stays.
//
// The check, the removal and the new listener's bind and listen are one step for the helpers that share
// the directory (`SocketDirectoryLock`): another helper between them would find the new socket not yet
// listening, take it for a dead one and remove it.
#include <string>

#include "foundation/files/unique_descriptor.hpp"
#include "lifecycle_helper/sockets/socket_address.hpp"

namespace lifecycle_helper {

// An exclusive lock on the socket's directory, held while it lives; nothing when the directory cannot be
// opened or locked (the listener then removes nothing).
class SocketDirectoryLock {
 public:
  explicit SocketDirectoryLock(const std::string& directory);
  bool held() const { return held_; }

 private:
  foundation::UniqueDescriptor directory_;
  bool held_ = false;
};

// Removes the file at `path` when it is a dead listener's socket of ours, as above; whether it did. Call
// it under the directory's lock.
bool removeStaleSocket(const std::string& path, const SocketAddress& address);

}  // namespace lifecycle_helper
