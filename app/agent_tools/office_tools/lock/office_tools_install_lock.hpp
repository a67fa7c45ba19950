#pragma once
// The install lock: an exclusive advisory lock (flock) on "<root>/.install.lock", held for the whole of
// an installation run, so that two processes never write one cache root at once. The file is created
// 0600 without following a link, never inherited by a child, never written and never removed; the lock
// lasts while its descriptor is open and ends with the process.
//
// It belongs to the installer and is used on the installer's strand; while it sleeps between attempts
// or awaits the network, other work of that strand runs.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>

#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_failure.hpp"
#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_progress.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class OfficeToolsInstallLock {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{250};
  static constexpr const char* kLockFileName = ".install.lock";

  using Locked = std::expected<void, OfficeToolsStepError>;
  // Returns once the network is usable; the installer's download provides it.
  using NetworkWait = std::function<boost::asio::awaitable<std::expected<void, OfficeToolsStepError>>()>;
  using ProgressReport = std::function<void(MacOSOfficeToolsProgress)>;

  OfficeToolsInstallLock(std::filesystem::path root, foundation::Clock& clock);
  OfficeToolsInstallLock(const OfficeToolsInstallLock&) = delete;
  OfficeToolsInstallLock& operator=(const OfficeToolsInstallLock&) = delete;
  // Releases a lock still held.
  ~OfficeToolsInstallLock();

  // Takes the lock; called only while none is held. Without `onWait`, a lock held elsewhere fails at
  // once with `busy`; with it, `onWait` is called once and the lock is tried again every 250 ms until
  // it is free or the task is cancelled. Fails with `filesystem` ("openInstallLock", "lockInstallation")
  // too. After a failure an opened descriptor stays until closeInstallLock.
  boost::asio::awaitable<Locked> lockInstallation(std::function<void()> onWait = {});
  // Releases the lock if held; forgets the descriptor even when closing it fails ("closeInstallLock").
  std::expected<void, MacOSOfficeToolsFailure> closeInstallLock();

  // The download's network wait: gives the lock up, reports `waitingForNetwork`, awaits the network,
  // takes the lock back (reporting `waitingForInstaller` only when another process holds it), and
  // answers whether the runtime is still missing: true when nothing is at `launcher` (links followed).
  boost::asio::awaitable<std::expected<bool, OfficeToolsStepError>> waitForNetworkAndRelock(
      std::filesystem::path launcher, ProgressReport progress, NetworkWait awaitNetwork);

  // The open descriptor, or -1 when none is held.
  int lockDescriptor() const { return lockDescriptor_; }
  std::filesystem::path lockFile() const { return root_ / kLockFileName; }

 private:
  std::filesystem::path root_;
  foundation::Clock& clock_;
  int lockDescriptor_ = -1;
};

}  // namespace wayfern
