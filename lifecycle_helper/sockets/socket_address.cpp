#include "lifecycle_helper/sockets/socket_address.hpp"

#include <cerrno>

namespace lifecycle_helper {

lifecycle_protocol::Result<SocketAddress> makeSocketAddress(std::string_view path) {
  auto address = foundation::UnixSocketAddress::of(path);
  if (address) return std::move(*address);
  if (address.error() == EINVAL || address.error() == ENAMETOOLONG) {
    return lifecycle_protocol::failed("socketPathTooLong");
  }
  return lifecycle_protocol::failed("socketDirectoryInvalid");
}

}  // namespace lifecycle_helper
