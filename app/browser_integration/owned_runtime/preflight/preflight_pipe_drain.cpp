#include "app/browser_integration/owned_runtime/preflight/preflight_pipe_drain.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>

namespace wayfern {

PreflightPipeDrainOutcome drainPreflightPipe(int descriptor, std::string& buffer, std::size_t limit) {
  std::array<char, 4'096> chunk{};
  for (;;) {
    const ssize_t count = ::read(descriptor, chunk.data(), chunk.size());
    if (count > 0) {
      const auto read = static_cast<std::size_t>(count);
      if (buffer.size() > limit || limit - buffer.size() < read) return {PreflightPipeDrainOutcome::LimitExceeded{}};
      buffer.append(chunk.data(), read);
      continue;
    }
    if (count == 0 || errno == EAGAIN) return {PreflightPipeDrainOutcome::Drained{}};
    if (errno == EINTR) continue;
    return {PreflightPipeDrainOutcome::ReadFailed{errno}};
  }
}

}  // namespace wayfern
