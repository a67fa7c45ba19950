#include "browser_provider/targeting/turn_source/turn_source_socket.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "foundation/files/unix_socket_address.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserTurnSourceContextClientFailure;

bool namesNoAddress(int error) { return error == EINVAL || error == ENAMETOOLONG; }

}  // namespace

std::expected<foundation::UniqueDescriptor, Failure> connectTurnSourceSocket(std::string_view path) {
  const auto address = foundation::UnixSocketAddress::of(path);
  if ((!address && namesNoAddress(address.error())) || !foundation::text::isValidUTF8(path)) {
    return std::unexpected(Failure::plain(Failure::Plain::socketPathInvalid));
  }
  const std::string pathText(path);
  struct stat status{};
  if (::lstat(pathText.c_str(), &status) != 0 || status.st_uid != ::geteuid() || !S_ISSOCK(status.st_mode) ||
      (status.st_mode & 0777) != 0600) {
    return std::unexpected(Failure::plain(Failure::Plain::socketIdentityInvalid));
  }
  foundation::UniqueDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.isOpen()) return std::unexpected(Failure::socketOperation("socket", errno));
  // No SIGPIPE option on Linux: every write passes MSG_NOSIGNAL instead.
  const timeval timeout{kTurnSourceSocketTimeoutSeconds, 0};
  if (::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0 ||
      ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0) {
    return std::unexpected(Failure::socketOperation("setsockopt", errno));
  }
  if (!address) return std::unexpected(Failure::socketOperation("connect", address.error()));
  if (::connect(socket.get(), address->get(), address->length()) != 0) {
    return std::unexpected(Failure::socketOperation("connect", errno));
  }
  return socket;
}

}  // namespace browser_provider
