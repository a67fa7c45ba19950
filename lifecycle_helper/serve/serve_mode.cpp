#include "lifecycle_helper/serve/serve_mode.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "lifecycle_helper/serve/parent_acknowledgements.hpp"
#include "lifecycle_helper/serve/serve_connection.hpp"
#include "lifecycle_helper/serve/server.hpp"

namespace wayfern::lifecycle {
namespace {

using foundation::Json;
using foundation::JsonObject;


// SIGTERM and SIGINT blocked in every thread (the threads made later inherit the mask) and read through
// a signalfd: either removes the socket file, reports "shutdown" and ends the process.
Outcome<void> watchSignals(Server& server) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return fail("parentPipeInvalid");
  const int source = ::signalfd(-1, &signals, SFD_CLOEXEC);
  if (source < 0) return fail("parentPipeInvalid");
  std::thread([&server, source] {
    signalfd_siginfo received{};
    while (::read(source, &received, sizeof received) < 0 && errno == EINTR) {
    }
    endServeProcess(server, kFailureStatus, "shutdown");
  }).detach();
  return {};
}

// Whether the connection could be counted in: the 17th concurrent one is refused.
bool countIn(Server& server) {
  const std::lock_guard guard(server.lock);
  if (server.connections >= kMaximumConnections) return false;
  ++server.connections;
  return true;
}

Failure acceptLoop(Server& server, int listener) {
  while (true) {
    if (auto readable = waitForEvents(listener, POLLIN, kNoDeadline); !readable) return readable.error();
    foundation::UniqueDescriptor connection(::accept(listener, nullptr, nullptr));
    if (!connection.isOpen()) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return Failure{"acceptFailed"};
    }
    if (::fcntl(connection.get(), F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(connection.get(), F_SETFL, O_NONBLOCK) != 0) {
      continue;
    }
    if (!countIn(server)) continue;
    std::thread(serveConnection, std::ref(server), std::move(connection)).detach();
  }
}

}  // namespace

Failure runServe(Server& server) {
  auto listener = openLifecycleSocket(server.config, true);
  if (!listener) return listener.error();
  if (::fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK) != 0) {
    ::unlink(server.config.socket.c_str());
    return Failure{"parentPipeInvalid"};
  }
  if (auto watched = watchSignals(server); !watched) {
    ::unlink(server.config.socket.c_str());
    return watched.error();
  }
  const Json ready(JsonObject{{"kind", "ready"}, {"version", 1}, {"generation", server.config.generation}});
  if (auto written = writeToParent(server, ready); !written) {
    ::unlink(server.config.socket.c_str());
    return written.error();
  }
  std::thread(relayParentAcknowledgements, std::ref(server)).detach();
  Failure failure = acceptLoop(server, listener->get());
  ::unlink(server.config.socket.c_str());
  return failure;
}

}  // namespace wayfern::lifecycle
