#include "lifecycle_helper/sockets/socket_address.hpp"

#include <cstddef>
#include <cstring>

namespace lifecycle_helper {

static_assert(sizeof(sockaddr_un::sun_path) >= kSocketPathField);

lifecycle_protocol::Result<SocketAddress> makeSocketAddress(std::string_view path) {
  if (path.size() + 1 > kSocketPathField) return lifecycle_protocol::failed("socketPathTooLong");
  SocketAddress socketAddress;
  socketAddress.address.sun_family = AF_UNIX;
  std::memcpy(socketAddress.address.sun_path, path.data(), path.size());
  socketAddress.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return socketAddress;
}

}  // namespace lifecycle_helper
