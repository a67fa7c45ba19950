#include "platform/broken_pipe_signal.hpp"

#include <signal.h>

namespace platform {

void ignoreBrokenPipeSignal() noexcept {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  // Setting SIG_IGN for a valid, catchable signal cannot fail.
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace platform
