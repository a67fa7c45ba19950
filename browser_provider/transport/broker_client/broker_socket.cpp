#include "browser_provider/transport/broker_client/broker_socket.hpp"

#include "browser_provider/transport/broker_client/broker_client_settings.hpp"
#include "foundation/files/unix_socket_address.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace browser_provider {

namespace {

bool isOwnPrivateSocket(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return false;
  return status.st_uid == ::geteuid() && S_ISSOCK(status.st_mode) && (status.st_mode & 0777) == 0600;
}

timeval timevalOf(std::chrono::milliseconds timeout) {
  const auto count = std::max<std::chrono::milliseconds::rep>(timeout.count(), 1);
  return {static_cast<time_t>(count / 1000), static_cast<suseconds_t>((count % 1000) * 1000)};
}

std::expected<void, BrowserProgramFailure> setTimeout(int descriptor, int option, std::chrono::milliseconds timeout) {
  const timeval value = timevalOf(timeout);
  if (::setsockopt(descriptor, SOL_SOCKET, option, &value, sizeof value) != 0) {
    return std::unexpected(BrowserProgramFailure::socketOperationFailed("broker-setsockopt", errno));
  }
  return {};
}

}  // namespace

std::expected<int, BrowserProgramFailure> connectBrokerSocket(std::string_view path) {
  const std::string text(path);
  const auto address = foundation::UnixSocketAddress::of(text);
  if (!address || !isOwnPrivateSocket(text)) return std::unexpected(BrowserProgramFailure::socketPathInvalid(text));
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return std::unexpected(BrowserProgramFailure::socketOperationFailed("broker-socket", errno));
  const auto failed = [descriptor](BrowserProgramFailure failure) {
    ::close(descriptor);
    return std::unexpected(std::move(failure));
  };
  if (auto receive = setTimeout(descriptor, SO_RCVTIMEO, kBrokerSocketTimeout); !receive) return failed(receive.error());
  if (auto send = setTimeout(descriptor, SO_SNDTIMEO, kBrokerSocketTimeout); !send) return failed(send.error());
  if (::connect(descriptor, address->get(), address->length()) != 0) {
    return failed(BrowserProgramFailure::socketOperationFailed("broker-connect", errno));
  }
  return descriptor;
}

bool brokerSocketIsAlive(int descriptor) {
  char byte = 0;
  const ssize_t count = ::recv(descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (count > 0) return true;
  if (count == 0) return false;
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

std::expected<void, BrowserProgramFailure> setBrokerReceiveTimeout(int descriptor, std::chrono::milliseconds timeout) {
  return setTimeout(descriptor, SO_RCVTIMEO, timeout);
}

void closeBrokerSocket(int descriptor) {
  ::shutdown(descriptor, SHUT_RDWR);
  ::close(descriptor);
}

}  // namespace browser_provider
