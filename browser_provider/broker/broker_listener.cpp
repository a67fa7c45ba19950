#include "browser_provider/broker/broker_listener.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace browser_provider {
namespace {

std::unexpected<BrowserProgramFailure> inheritedInvalid() {
  return std::unexpected(BrowserProgramFailure::bridgeHandshakeInvalid("inherited-broker-listener-invalid"));
}

sockaddr_un unixAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  return address;
}

bool ownedPrivateDirectory(const std::filesystem::path& directory) {
  struct stat status{};
  return ::lstat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & 07777) == 0700;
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
  if (boundPath != socketPath || ::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 ||
      type != SOCK_STREAM || ::listen(descriptor, kBrokerListenBacklog) != 0) {
    return inheritedInvalid();
  }
  return descriptor;
}

std::expected<int, BrowserProgramFailure> createBrokerListener(const std::string& socketPath) {
  if (socketPath.empty() || socketPath.size() > kBrokerSocketPathMaximumBytes) {
    return std::unexpected(BrowserProgramFailure::socketPathInvalid(socketPath));
  }
  const auto directory = std::filesystem::path(socketPath).parent_path();
  if (!ownedPrivateDirectory(directory)) {
    return std::unexpected(BrowserProgramFailure::discoveryDirectoryInvalid(directory.string(), "broker-parent-invalid"));
  }
  ::unlink(socketPath.c_str());
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return std::unexpected(BrowserProgramFailure::socketOperationFailed("broker-socket", errno));
  // Writes to a departed client fail with EPIPE: the process ignores the broken-pipe signal (main).
  const auto failed = [&](const char* operation) {
    const int error = errno;
    ::close(descriptor);
    ::unlink(socketPath.c_str());
    return std::unexpected(BrowserProgramFailure::socketOperationFailed(operation, error));
  };
  const auto address = unixAddress(socketPath);
  if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return failed("broker-bind");
  if (::chmod(socketPath.c_str(), 0600) != 0) return failed("broker-chmod");
  if (::listen(descriptor, kBrokerListenBacklog) != 0) return failed("broker-listen");
  return descriptor;
}

}  // namespace browser_provider
