#include "lifecycle_helper/sockets/stale_socket.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lifecycle_helper {
namespace {

// The mode a listener gives its socket file right after the bind.
constexpr mode_t kListenerFileMode = 0600;

bool isOurListenersFile(const struct stat& status) {
  return S_ISSOCK(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 07777) == kListenerFileMode;
}

// Whether nobody listens on the socket: a connect is refused at once. A listener whose backlog is full
// answers EAGAIN, and one that accepts lets the connect through; both are alive.
bool refusesConnections(const SocketAddress& address) {
  const foundation::UniqueDescriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!probe.isOpen()) return false;
  int result = 0;
  do {
    result = ::connect(probe.get(), address.get(), address.length());
  } while (result != 0 && errno == EINTR);
  return result != 0 && errno == ECONNREFUSED;
}

}  // namespace

SocketDirectoryLock::SocketDirectoryLock(const std::string& directory)
    : directory_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW)) {
  if (!directory_.isOpen()) return;
  // Held only around calls that never wait (a refused or accepted connect, an unlink, a bind and listen).
  int result = 0;
  do {
    result = ::flock(directory_.get(), LOCK_EX);
  } while (result != 0 && errno == EINTR);
  held_ = result == 0;
}

bool removeStaleSocket(const std::string& path, const SocketAddress& address) {
  struct stat found {};
  if (::lstat(path.c_str(), &found) != 0 || !isOurListenersFile(found) || !refusesConnections(address)) return false;
  // The file refused is the file removed.
  struct stat again {};
  if (::lstat(path.c_str(), &again) != 0 || again.st_dev != found.st_dev || again.st_ino != found.st_ino) return false;
  return ::unlink(path.c_str()) == 0;
}

}  // namespace lifecycle_helper
