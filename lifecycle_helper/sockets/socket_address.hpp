#pragma once
// The Unix-domain address of a lifecycle socket, at a path of any length (a long one is reached through
// its directory). A path no address can name, empty or with a file name too long even for that, fails with
// "socketPathTooLong"; a directory that cannot be opened with "socketDirectoryInvalid".
#include <string_view>

#include "foundation/files/unix_socket_address.hpp"
#include "libs/lifecycle_protocol/lifecycle_failure.hpp"

namespace lifecycle_helper {

using SocketAddress = foundation::UnixSocketAddress;

lifecycle_protocol::Result<SocketAddress> makeSocketAddress(std::string_view path);

}  // namespace lifecycle_helper
