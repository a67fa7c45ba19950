#include "app/browser_integration/owned_runtime/preflight/preflight_pipes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "platform/broken_pipe_signal.hpp"

namespace wayfern {

void closePreflightPipes(PreflightPipes& pipes) {
  for (auto* end : {&pipes.inputRead, &pipes.inputWrite, &pipes.outputRead, &pipes.outputWrite, &pipes.errorRead,
                    &pipes.errorWrite}) {
    if (end->isOpen()) (void)end->close();
  }
}

std::expected<PreflightPipes, int> makePreflightPipes() {
  PreflightPipes pipes;
  const std::array<std::pair<foundation::UniqueDescriptor*, foundation::UniqueDescriptor*>, 3> pairs{
      {{&pipes.inputRead, &pipes.inputWrite},
       {&pipes.outputRead, &pipes.outputWrite},
       {&pipes.errorRead, &pipes.errorWrite}}};
  for (const auto& [readEnd, writeEnd] : pairs) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(errno);
    *readEnd = foundation::UniqueDescriptor(ends[0]);
    *writeEnd = foundation::UniqueDescriptor(ends[1]);
  }
  return pipes;
}

std::optional<int> configurePreflightPipes(const PreflightPipes& pipes) {
  for (const auto* end : {&pipes.inputWrite, &pipes.outputRead, &pipes.errorRead}) {
    const int flags = ::fcntl(end->get(), F_GETFL);
    if (flags < 0 || ::fcntl(end->get(), F_SETFL, flags | O_NONBLOCK) != 0) return errno;
  }
  // Linux has no per-descriptor SIGPIPE switch: with the signal ignored, a write to an input whose
  // reader has gone fails with EPIPE instead of ending the application.
  platform::ignoreBrokenPipeSignal();
  return std::nullopt;
}

}  // namespace wayfern
