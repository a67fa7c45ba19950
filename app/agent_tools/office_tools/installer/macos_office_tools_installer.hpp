#pragma once
// The office tools installer: makes sure a complete runtime directory and a complete plugin directory of
// the pinned release exist below the cache root, and answers where they are. A missing runtime is
// downloaded into a private staging directory, checked (size and digest, then every file against its
// manifest and the signed code manifest), unpacked with GNU tar and moved into place; a missing plugin (or
// one for a fresh runtime) is assembled and moved beside it. An installation found in place is reused only
// when its directories are this user's, not writable by group or others, and no links.
//
// Runs are serialised in the process (`busy`) and across processes by the install lock; a run that finds
// either taken fails with `busy` at once. Every run ends with its staging directory removed and the lock
// released, success or failure. The handle of the extensions backend owns the one installer.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/agent_tools/office_tools/assembly/office_tools_plugin_assembly.hpp"
#include "app/agent_tools/office_tools/lock/office_tools_install_lock.hpp"
#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_failure.hpp"
#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_installation.hpp"
#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_progress.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release_settings.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class MacOSOfficeToolsInstaller : public foundation::Actor {
 public:
  // Called from the installer's strand and from the download's thread: must be safe anywhere, never block.
  using ProgressReport = std::function<void(MacOSOfficeToolsProgress)>;
  // Answers true when the network is back and the archive is still wanted, false when another process
  // installed the runtime meanwhile.
  using DownloadNetworkWait = std::function<boost::asio::awaitable<std::expected<bool, OfficeToolsStepError>>()>;
  // Fetches `url` to `destination` (which must not exist): true with the archive in place, false when the
  // network wait answered false.
  using ArchiveDownload = std::function<boost::asio::awaitable<std::expected<bool, OfficeToolsStepError>>(
      std::string url, std::filesystem::path destination, ProgressReport progress, DownloadNetworkWait networkWait)>;

  static constexpr const char* kTarExecutable = "/usr/bin/tar";
  static constexpr const char* kArchiveName = "office-tools.tar.xz";
  static constexpr const char* kStagingPrefix = ".staging-";

  struct Configuration {
    std::filesystem::path root;  // the cache root (defaultOfficeToolsRoot)
    OfficeToolsReleaseSettings settings;
    std::string archiveURL;  // officeToolsArchiveURL()
    ArchiveDownload download;
    OfficeToolsInstallLock::NetworkWait awaitNetwork;  // the default network wait of the download
    OfficeToolsPluginAssembly::Resources resources;
  };

  // `clock` and `blocking` outlive the installer; its strand is built on `executor`.
  MacOSOfficeToolsInstaller(const boost::asio::any_io_executor& executor, foundation::Clock& clock,
                            foundation::BlockingExecutor& blocking, Configuration configuration);

  // One run of the procedure. Fails with exactly one MacOSOfficeToolsFailure; a cancelled task ends
  // with `cancelled` after the clean-up.
  boost::asio::awaitable<std::expected<MacOSOfficeToolsInstallation, MacOSOfficeToolsFailure>> install(
      ProgressReport progress);

  const std::filesystem::path& root() const { return configuration_.root; }
  // True while a run is under way (strand only).
  bool busy() const { return busy_; }

 private:
  struct RunState;
  using Placed = std::expected<MacOSOfficeToolsInstallation, OfficeToolsStepError>;

  boost::asio::awaitable<Placed> runSteps(ProgressReport progress, RunState& state);
  boost::asio::awaitable<std::expected<void, OfficeToolsStepError>> installRuntime(
      const ProgressReport& progress, RunState& state, const MacOSOfficeToolsInstallation& installation);
  MacOSOfficeToolsFailure failureExit(const OfficeToolsStepError& error, RunState& state);

  foundation::Clock& clock_;
  foundation::BlockingExecutor& blocking_;
  Configuration configuration_;
  OfficeToolsInstallLock lock_;
  bool busy_ = false;
};

}  // namespace wayfern
