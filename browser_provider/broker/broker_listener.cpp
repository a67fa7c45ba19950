#include "browser_provider/broker/broker_listener.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/files/unix_socket_address.hpp"

namespace browser_provider {
namespace {

std::unexpected<BrowserProgramFailure> inheritedInvalid() {
  return std::unexpected(BrowserProgramFailure::bridgeHandshakeInvalid("inherited-broker-listener-invalid"));
}

bool ownedPrivateDirectory(const std::filesystem::path& directory) {
  struct stat status{};
  return ::lstat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & 07777) == 0700;
}

// A socket a former broker left; anything else at the path is not ours to remove, and the bind then
// fails on it.
void removeStaleSocket(const std::string& path) {
  struct stat status{};
  if (::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) ::unlink(path.c_str());
}

}  // namespace

std::expected<int, BrowserProgramFailure> adoptInheritedBrokerListener(const std::string& socketPath) {
  constexpr int descriptor = 0;
  sockaddr_un bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&bound), &length) != 0 || bound.sun_family != AF_UNIX) {
    return inheritedInvalid();
  }
  const auto pathBytes = length > offsetof(sockaddr_un, sun_path) ? length - offsetof(sockaddr_un, sun_path) : 0;
  const std::string_view boundPath(bound.sun_path, ::strnlen(bound.sun_path, pathBytes));
  int type = 0;
  socklen_t typeLength = sizeof type;
  if (!foundation::isBoundNameOf(boundPath, socketPath) || ::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 ||
      type != SOCK_STREAM || ::listen(descriptor, kBrokerListenBacklog) != 0) {
    return inheritedInvalid();
  }
  return descriptor;
}

std::expected<int, BrowserProgramFailure> createBrokerListener(const std::string& socketPath) {
  auto address = foundation::UnixSocketAddress::of(socketPath);
  if (!address && (address.error() == EINVAL || address.error() == ENAMETOOLONG)) {
    return std::unexpected(BrowserProgramFailure::socketPathInvalid(socketPath));
  }
  const auto directory = std::filesystem::path(socketPath).parent_path();
  if (!ownedPrivateDirectory(directory)) {
    return std::unexpected(BrowserProgramFailure::discoveryDirectoryInvalid(directory.string(), "broker-parent-invalid"));
  }
  removeStaleSocket(socketPath);
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return std::unexpected(BrowserProgramFailure::socketOperationFailed("broker-socket", errno));
  // Writes to a departed client fail with EPIPE: the process ignores the broken-pipe signal (main).
  bool bound = false;
  const auto failed = [&](const char* operation) {
    const int error = errno;
    ::close(descriptor);
    // Only the file our bind made is ours to remove; a failed bind left whatever was there.
    if (bound) ::unlink(socketPath.c_str());
    return std::unexpected(BrowserProgramFailure::socketOperationFailed(operation, error));
  };
  if (!address) {
    errno = address.error();
    return failed("broker-bind");
  }
  if (::bind(descriptor, address->get(), address->length()) != 0) return failed("broker-bind");
  bound = true;
  if (::chmod(socketPath.c_str(), 0600) != 0) return failed("broker-chmod");
  if (::listen(descriptor, kBrokerListenBacklog) != 0) return failed("broker-listen");
  return descriptor;
}

}  // namespace browser_provider
