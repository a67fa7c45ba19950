#include "app/browser_integration/owned_runtime/launch/random_bytes.hpp"

#include <sys/random.h>

#include <cerrno>

namespace wayfern {

bool fillWithRandomBytes(std::span<std::uint8_t> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace wayfern
