#include "lifecycle_helper/serve/server.hpp"

#include <unistd.h>

#include <atomic>

#include "libs/lifecycle_protocol/frame_transport.hpp"
#include "lifecycle_helper/failure_line/failure_report.hpp"

namespace lifecycle_helper {

lifecycle_protocol::Result<void> resolve(Pending& pending, lifecycle_protocol::Acknowledgement acknowledgement) {
  {
    const std::lock_guard guard(pending.mutex);
    if (pending.answer) return lifecycle_protocol::failed("duplicateAck");
    pending.answer = std::move(acknowledgement);
  }
  pending.condition.notify_all();
  return {};
}

lifecycle_protocol::Result<void> writeToParent(Server& server, const foundation::Json& frame) {
  const std::lock_guard guard(server.outputLock);
  return lifecycle_protocol::writeLifecycleFrame(frame, STDOUT_FILENO,
                                                 lifecycle_protocol::deadlineAfterMilliseconds(server.config.timeout));
}

void endServeProcess(const Server& server, int status, std::string_view code) {
  // The signal reader and the parent reader may end the process at once: only the first writes its line.
  static std::atomic<bool> ending = false;
  if (ending.exchange(true)) {
    for (;;) ::pause();
  }
  ::unlink(server.config.socket.c_str());
  if (!code.empty()) reportFailure(code);
  // Other threads are neither stopped nor joined: exit() would run static destructors under them.
  ::_exit(status);
}

}  // namespace lifecycle_helper
