#pragma once
// The Unix-domain address of a lifecycle socket. The path field of the protocol is 104 bytes, so a path
// has at most 103 bytes before its terminating zero, whatever room the system's own record has; a longer
// one fails with "socketPathTooLong".
#include <sys/socket.h>
#include <sys/un.h>

#include <string_view>

#include "libs/lifecycle_protocol/lifecycle_failure.hpp"

namespace lifecycle_helper {

inline constexpr std::size_t kSocketPathField = 104;

struct SocketAddress {
  sockaddr_un address{};
  socklen_t length = 0;  // up to and including the terminating zero
};

lifecycle_protocol::Result<SocketAddress> makeSocketAddress(std::string_view path);

}  // namespace lifecycle_helper
