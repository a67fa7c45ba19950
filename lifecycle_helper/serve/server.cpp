#include "lifecycle_helper/serve/server.hpp"

#include <unistd.h>

namespace wayfern::lifecycle {

Outcome<void> resolve(Pending& pending, foundation::Json acknowledgement) {
  {
    const std::lock_guard guard(pending.mutex);
    if (pending.answer) return fail("duplicateAck");
    pending.answer = std::move(acknowledgement);
  }
  pending.condition.notify_all();
  return {};
}

Outcome<void> writeToParent(Server& server, const foundation::Json& frame) {
  const std::lock_guard guard(server.outputLock);
  return writeLifecycleFrame(frame, STDOUT_FILENO, deadlineAfterMilliseconds(server.config.timeout));
}

void endServeProcess(const Server& server, int status, std::string_view code) {
  ::unlink(server.config.socket.c_str());
  if (!code.empty()) reportFailure(code);
  // Other threads are neither stopped nor joined: exit() would run static destructors under them.
  ::_exit(status);
}

}  // namespace wayfern::lifecycle
