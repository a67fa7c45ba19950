// The turn-source socket's private directory, its listener thread and its end.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"
#include <fmt/format.h>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "platform/system_log.hpp"

namespace wayfern {
namespace {

constexpr int kListenBacklog = 8;
constexpr int kListenerPollMilliseconds = 100;
// The listener ends within one exchange (two socket time-outs, the resolver's and the source context's
// limits) and one poll; this is a bound, not an expectation.
constexpr std::chrono::seconds kListenerEndLimit{15};

bool isPrivateDirectoryOfThisUser(const std::filesystem::path& parent) {
  struct stat status {};
  if (::lstat(parent.c_str(), &status) != 0) return false;
  return status.st_uid == ::geteuid() && S_ISDIR(status.st_mode) && (status.st_mode & 07777) == 0700;
}

void removeDirectory(const std::filesystem::path& directory) { ::rmdir(directory.c_str()); }

}  // namespace

MacOSBrowserTurnSourceService::~MacOSBrowserTurnSourceService() { stop(); }

std::expected<BrowserTurnSourceEndpoint, BrowserTurnSourceFailure> MacOSBrowserTurnSourceService::start(
    const std::filesystem::path& parent) {
  std::unique_lock guard(lock_);
  if (running_) return turnSourceFailure(BrowserTurnSourceFailureCase::alreadyStarted);
  // The listener of an earlier start has ended, or is removing its socket: joined without the lock,
  // which its last step takes.
  if (listenerThread_.joinable()) {
    auto ended = std::move(listenerThread_);
    guard.unlock();
    ended.join();
    guard.lock();
    if (running_) return turnSourceFailure(BrowserTurnSourceFailureCase::alreadyStarted);
  }
  if (!isPrivateDirectoryOfThisUser(parent)) return turnSourceFailure(BrowserTurnSourceFailureCase::productRootIdentityInvalid);

  std::string pattern = (parent / "BrowserTurnSource.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(BrowserTurnSourceFailure::socket("mkdtemp", errno));
  const std::filesystem::path directory = pattern;
  const auto socketPath = (directory / "source.sock").string();
  int listener = -1;
  // Nothing this call made remains after a failure.
  const auto failAndRemove = [&](BrowserTurnSourceFailure failure, bool unlinkSocket = false) {
    if (listener >= 0) ::close(listener);
    if (unlinkSocket) ::unlink(socketPath.c_str());
    removeDirectory(directory);
    return std::unexpected(std::move(failure));
  };
  if (::chmod(directory.c_str(), 0700) != 0) return failAndRemove(BrowserTurnSourceFailure::socket("chmodDirectory", errno));
  listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) return failAndRemove(BrowserTurnSourceFailure::socket("socket", errno));
  if (const int error = foundation::bindUnixSocket(listener, socketPath); error != 0) {
    return failAndRemove(BrowserTurnSourceFailure::socket("bindOrListen", error), true);
  }
  if (::chmod(socketPath.c_str(), 0600) != 0 || ::listen(listener, kListenBacklog) != 0) {
    return failAndRemove(BrowserTurnSourceFailure::socket("bindOrListen", errno), true);
  }

  Endpoint endpoint{socketPath, foundation::Uuid::random().lowercaseText(), configuration_.generation.lowercaseText(),
                    session_.lowercaseText()};
  // From here the listener thread owns the descriptor and closes it when it ends.
  listener_ = listener;
  running_ = true;
  stopping_ = false;
  listenerEnded_ = false;
  preparations_.open();
  listenerThread_ = std::thread([this, descriptor = listener, endpoint, paths = ListenerPaths{socketPath, directory}] {
    listen(descriptor, endpoint, paths);
  });
  return endpoint;
}

void MacOSBrowserTurnSourceService::listen(int listener, Endpoint endpoint, ListenerPaths paths) {
  const auto isStopping = [this] {
    const std::scoped_lock guard(lock_);
    return stopping_;
  };
  while (!isStopping()) {
    pollfd waiting{listener, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, kListenerPollMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) continue;
    if ((waiting.revents & POLLIN) == 0) break;
    foundation::UniqueDescriptor connection(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.isOpen()) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      break;
    }
    {
      const std::scoped_lock guard(lock_);
      if (stopping_) break;
      peer_ = connection.get();
    }
    // A failed exchange ends its connection silently; the next one is accepted.
    (void)serveConnection(connection.get(), endpoint);
    const std::scoped_lock guard(lock_);
    peer_ = -1;
    connection.close();
  }
  {
    const std::scoped_lock guard(lock_);
    ::close(listener);
    listener_ = -1;
    running_ = false;
  }
  ::unlink(paths.socket.c_str());
  removeDirectory(paths.directory);
  const std::scoped_lock guard(lock_);
  listenerEnded_ = true;
  listenerEndedSignal_.notify_all();
}

void MacOSBrowserTurnSourceService::stop() {
  std::unique_lock guard(lock_);
  stopping_ = true;
  preparations_.close();
  if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
  if (peer_ >= 0) ::shutdown(peer_, SHUT_RDWR);
  if (!listenerEndedSignal_.wait_for(guard, kListenerEndLimit, [this] { return listenerEnded_; })) {
    platform::SystemLog::process().write(
        fmt::format("The turn-source listener did not end within {} s of stop; waiting for it", kListenerEndLimit.count()));
  }
  auto ended = std::move(listenerThread_);
  guard.unlock();
  if (ended.joinable()) ended.join();
}

}  // namespace wayfern
