#include "app/browser_integration/owned_runtime/broker/broker_socket.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/files/unix_socket_address.hpp"

namespace wayfern {
namespace {

using Failure = MacOSOwnedBrowserBrokerFailure;

std::unexpected<Failure> setupFailed(const char* operation) {
  return std::unexpected(Failure::socketSetupFailed(operation, errno));
}

}  // namespace

std::expected<BrokerListener, MacOSOwnedBrowserBrokerFailure> createBrokerListener(const std::string& socketPath) {
  struct stat existing {};
  if (::lstat(socketPath.c_str(), &existing) == 0 || errno != ENOENT) {
    return std::unexpected(Failure::of(Failure::Case::directoryInvalid));
  }
  // Close-on-exec from the start, so a child another thread starts meanwhile never inherits it; the
  // broker child gets it as descriptor 0 through a duplicate. The flag is confirmed as a step of its own.
  foundation::UniqueDescriptor descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!descriptor.isOpen()) return setupFailed("socket");
  if (::fcntl(descriptor.get(), F_SETFD, FD_CLOEXEC) != 0) return setupFailed("cloexec");
  if (const int error = foundation::bindUnixSocket(descriptor.get(), socketPath); error != 0) {
    errno = error;
    return setupFailed("bind");
  }
  struct stat bound {};
  if (::lstat(socketPath.c_str(), &bound) != 0 || !S_ISSOCK(bound.st_mode) || bound.st_uid != ::geteuid()) {
    return std::unexpected(Failure::of(Failure::Case::socketIdentityChanged));
  }
  const FileIdentity identity = FileIdentity::of(bound);
  if (::chmod(socketPath.c_str(), 0600) != 0 || ::listen(descriptor.get(), kBrokerListenBacklog) != 0) {
    auto failed = setupFailed("listen");
    struct stat now {};
    if (::lstat(socketPath.c_str(), &now) == 0 && S_ISSOCK(now.st_mode) && FileIdentity::of(now) == identity) {
      ::unlink(socketPath.c_str());
    }
    return failed;
  }
  return BrokerListener{std::move(descriptor), identity};
}

bool isBrokerSocket(const std::string& socketPath, FileIdentity identity) {
  struct stat status {};
  return ::lstat(socketPath.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && (status.st_mode & 07777) == 0600 &&
         status.st_uid == ::geteuid() && FileIdentity::of(status) == identity;
}

std::expected<void, MacOSOwnedBrowserBrokerFailure> removeBrokerSocket(const std::string& socketPath,
                                                                       FileIdentity identity) {
  const auto changed = std::unexpected(Failure::of(Failure::Case::socketIdentityChanged));
  struct stat status {};
  if (::lstat(socketPath.c_str(), &status) != 0) {
    if (errno == ENOENT) return {};
    return changed;
  }
  if (!S_ISSOCK(status.st_mode) || FileIdentity::of(status) != identity) return changed;
  if (::unlink(socketPath.c_str()) != 0) return changed;
  return {};
}

}  // namespace wayfern
