#include "foundation/files/socket_transfer.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace foundation {

std::expected<void, int> readExactly(int socket, std::string& buffer, std::size_t& position) {
  while (position < buffer.size()) {
    const auto got = ::read(socket, buffer.data() + position, buffer.size() - position);
    if (got > 0) {
      position += static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return std::unexpected(got == 0 ? 0 : errno);
    }
  }
  return {};
}

std::expected<void, int> sendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {
      return std::unexpected(sent == 0 ? 0 : errno);
    }
  }
  return {};
}

}  // namespace foundation
