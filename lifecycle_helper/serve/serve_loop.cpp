#include "lifecycle_helper/serve/serve_loop.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "libs/lifecycle_protocol/frame_transport.hpp"
#include "lifecycle_helper/failure_line/failure_report.hpp"
#include "lifecycle_helper/serve/parent_acknowledgements.hpp"
#include "lifecycle_helper/serve/serve_connection.hpp"
#include "lifecycle_helper/serve/server.hpp"
#include "lifecycle_helper/sockets/lifecycle_socket.hpp"

namespace lifecycle_helper {
namespace {

using lifecycle_protocol::Failure;

// SIGTERM and SIGINT are blocked in every thread (threads made later inherit the mask) and read through
// a signalfd, so the handling runs outside signal context.
lifecycle_protocol::Result<int> blockedSignalsSource() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return lifecycle_protocol::failed("parentPipeInvalid");
  const int source = ::signalfd(-1, &signals, SFD_CLOEXEC);
  if (source < 0) return lifecycle_protocol::failed("parentPipeInvalid");
  return source;
}

// Either signal removes the socket file, reports "shutdown" and ends the process.
void readSignals(Server& server, int source) {
  std::thread([&server, source] {
    signalfd_siginfo received{};
    while (::read(source, &received, sizeof received) < 0 && errno == EINTR) {
    }
    endServeProcess(server, kFailureExitStatus, "shutdown");
  }).detach();
}

// Whether the connection may be served: one beyond the limit is closed without a frame.
bool countIn(Server& server) {
  const std::lock_guard guard(server.lock);
  if (server.connections >= kMaximumConnections) return false;
  ++server.connections;
  return true;
}

Failure acceptLoop(Server& server, int listener) {
  while (true) {
    if (auto readable = lifecycle_protocol::waitForEvents(listener, lifecycle_protocol::DescriptorEvent::readable,
                                                          lifecycle_protocol::kNoDeadline);
        !readable) {
      return readable.error();
    }
    foundation::UniqueDescriptor connection(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.isOpen()) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return Failure{"acceptFailed"};
    }
    if (::fcntl(connection.get(), F_SETFL, O_NONBLOCK) != 0) continue;
    if (!countIn(server)) continue;
    std::thread(serveConnection, std::ref(server), std::move(connection)).detach();
  }
}

}  // namespace

Failure serveUntilFailure(std::unique_ptr<Server> starting) {
  auto listener = openLifecycleSocket(starting->config, SocketRole::listener);
  if (!listener) return listener.error();
  const auto endWith = [socket = starting->config.socket](Failure failure) {
    ::unlink(socket.c_str());
    return failure;
  };
  if (::fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK) != 0) return endWith(Failure{"parentPipeInvalid"});
  const auto signals = blockedSignalsSource();
  if (!signals) return endWith(signals.error());
  // Never freed from here on: detached threads use it until the process ends. A start refused before
  // frees it, and leaves nothing behind.
  Server& server = *starting.release();
  readSignals(server, *signals);
  const lifecycle_protocol::Ready ready{.generation = server.config.generation};
  if (auto written = writeToParent(server, toJSON(ready)); !written) return endWith(written.error());
  std::thread(relayParentAcknowledgements, std::ref(server)).detach();
  return endWith(acceptLoop(server, listener->get()));
}

}  // namespace lifecycle_helper
