#include "foundation/files/write_all.hpp"

#include <unistd.h>

#include <cerrno>

namespace foundation {

std::expected<void, int> writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0) {
      return std::unexpected(EIO);
    } else if (errno != EINTR) {
      return std::unexpected(errno);
    }
  }
  return {};
}

}  // namespace foundation
