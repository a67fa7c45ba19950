#include "app/agent_tools/office_tools/lock/office_tools_install_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>

#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

enum class Attempt { locked, heldElsewhere, failed };

// One non-blocking try; `error` holds the system's error number of a failed one.
Attempt tryLock(int descriptor, int& error) {
  for (;;) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return Attempt::locked;
    if (errno == EINTR) continue;
    error = errno;
    return error == EWOULDBLOCK ? Attempt::heldElsewhere : Attempt::failed;
  }
}

std::unexpected<OfficeToolsStepError> lockFailure(int error) {
  return std::unexpected(OfficeToolsStepError(
      MacOSOfficeToolsFailure::filesystem(office_tools_operation::lockInstallation, errnoReason(error))));
}

}  // namespace

OfficeToolsInstallLock::OfficeToolsInstallLock(std::filesystem::path root, foundation::Clock& clock)
    : root_(std::move(root)), clock_(clock) {}

OfficeToolsInstallLock::~OfficeToolsInstallLock() { (void)closeInstallLock(); }

boost::asio::awaitable<OfficeToolsInstallLock::Locked> OfficeToolsInstallLock::lockInstallation(
    std::function<void()> onWait) {
  lockDescriptor_ = ::open(lockFile().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (lockDescriptor_ < 0) {
    co_return std::unexpected(OfficeToolsStepError(
        MacOSOfficeToolsFailure::filesystem(office_tools_operation::openInstallLock, errnoReason(errno))));
  }
  int error = 0;
  Attempt attempt = tryLock(lockDescriptor_, error);
  if (attempt == Attempt::heldElsewhere) {
    if (!onWait) co_return std::unexpected(OfficeToolsStepError(MacOSOfficeToolsFailure::busy()));
    onWait();
    while (attempt == Attempt::heldElsewhere) {
      bool cancelled = false;
      try {
        co_await clock_.sleepFor(kPollInterval);
      } catch (const boost::system::system_error& sleepError) {
        if (sleepError.code() != boost::asio::error::operation_aborted) throw;
        cancelled = true;
      }
      if (cancelled) co_return std::unexpected(OfficeToolsStepError::cancellation());
      attempt = tryLock(lockDescriptor_, error);
    }
  }
  if (attempt == Attempt::failed) co_return lockFailure(error);
  co_return Locked{};
}

std::expected<void, MacOSOfficeToolsFailure> OfficeToolsInstallLock::closeInstallLock() {
  if (lockDescriptor_ < 0) return {};
  const int descriptor = std::exchange(lockDescriptor_, -1);
  if (::close(descriptor) != 0 && errno != EINTR) {
    return std::unexpected(
        MacOSOfficeToolsFailure::filesystem(office_tools_operation::closeInstallLock, errnoReason(errno)));
  }
  return {};
}

boost::asio::awaitable<std::expected<bool, OfficeToolsStepError>> OfficeToolsInstallLock::waitForNetworkAndRelock(
    std::filesystem::path launcher, ProgressReport progress, NetworkWait awaitNetwork) {
  if (auto closed = closeInstallLock(); !closed) co_return std::unexpected(OfficeToolsStepError(closed.error()));
  progress(MacOSOfficeToolsProgress::of(MacOSOfficeToolsProgress::Case::waitingForNetwork));
  if (auto network = co_await awaitNetwork(); !network) co_return std::unexpected(network.error());
  std::function<void()> reportWaiting = [&progress] {
    progress(MacOSOfficeToolsProgress::of(MacOSOfficeToolsProgress::Case::waitingForInstaller));
  };
  if (auto locked = co_await lockInstallation(std::move(reportWaiting)); !locked) {
    co_return std::unexpected(locked.error());
  }
  if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    co_return std::unexpected(OfficeToolsStepError::cancellation());
  }
  struct stat status {};
  co_return ::stat(launcher.c_str(), &status) != 0;
}

}  // namespace wayfern
