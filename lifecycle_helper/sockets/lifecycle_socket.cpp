#include "lifecycle_helper/sockets/lifecycle_socket.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>

#include "libs/lifecycle_protocol/frame_transport.hpp"
#include "lifecycle_helper/sockets/socket_address.hpp"
#include "lifecycle_helper/sockets/socket_directory.hpp"
#include "lifecycle_helper/sockets/stale_socket.hpp"

namespace lifecycle_helper {
namespace {

using lifecycle_protocol::failed;
using lifecycle_protocol::Result;

constexpr int kListenBacklog = 16;
// A Unix stream connect never completes later on Linux: with the listener's backlog full it fails with
// EAGAIN at once, so the client tries again in this rhythm until its deadline.
constexpr long kConnectRetryNanoseconds = 5'000'000;

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool bindTo(int socket, const SocketAddress& address) {
  return ::bind(socket, address.get(), address.length()) == 0;
}

Result<void> listenAt(int socket, const std::string& path, const SocketAddress& address) {
  const SocketDirectoryLock lock(directoryOf(path));
  if (!bindTo(socket, address)) {
    // A dead listener's file is taken away, then the bind is tried once more.
    const bool inUse = errno == EADDRINUSE;
    if (!inUse || !lock.held() || !removeStaleSocket(path, address) || !bindTo(socket, address)) {
      return failed("socketBindFailed");
    }
  }
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(socket, kListenBacklog) != 0) return failed("socketListenFailed");
  return {};
}

Result<void> connectTo(int socket, const SocketAddress& address, std::int64_t timeoutMilliseconds) {
  const auto deadline = lifecycle_protocol::deadlineAfterMilliseconds(timeoutMilliseconds);
  for (;;) {
    if (::connect(socket, address.get(), address.length()) == 0) return {};
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      if (lifecycle_protocol::monotonicNowNanoseconds() >= deadline) return failed("timeoutOutcomeUnknown");
      const timespec pause{0, kConnectRetryNanoseconds};
      ::nanosleep(&pause, nullptr);
      continue;
    }
    if (errno != EINPROGRESS) return failed("socketConnectFailed");
    if (auto ready = lifecycle_protocol::waitForEvents(socket, lifecycle_protocol::DescriptorEvent::writable, deadline);
        !ready) {
      return ready;
    }
    int pending = 0;
    socklen_t length = sizeof pending;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending, &length) != 0 || pending != 0) {
      return failed("socketConnectFailed");
    }
    return {};
  }
}

}  // namespace

Result<foundation::UniqueDescriptor> openLifecycleSocket(const Configuration& configuration, SocketRole role) {
  if (auto directory = checkSocketDirectory(directoryOf(configuration.socket)); !directory) {
    return std::unexpected(std::move(directory).error());
  }
  const auto address = makeSocketAddress(configuration.socket);
  if (!address) return std::unexpected(address.error());
  foundation::UniqueDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.isOpen()) return failed("socketCreateFailed");
  if (::fcntl(socket.get(), F_SETFL, O_NONBLOCK) != 0) {
    return failed("socketConfigureFailed");
  }
  const auto opened = role == SocketRole::listener ? listenAt(socket.get(), configuration.socket, *address)
                                                   : connectTo(socket.get(), *address, configuration.timeout);
  if (!opened) return std::unexpected(opened.error());
  return socket;
}

}  // namespace lifecycle_helper
