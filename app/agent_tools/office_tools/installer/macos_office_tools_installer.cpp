#include "app/agent_tools/office_tools/installer/macos_office_tools_installer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <optional>

#include "app/agent_tools/office_tools/assembly/office_tools_file_steps.hpp"
#include "app/agent_tools/office_tools/commands/macos_office_tools_command.hpp"
#include "app/agent_tools/office_tools/integrity/macos_office_tools_integrity.hpp"
#include "app/agent_tools/office_tools/lock/office_tools_runtime_signatures.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using Progress = MacOSOfficeToolsProgress;
using Step = std::expected<void, OfficeToolsStepError>;

constexpr const char* kCacheRootReason = "cache root must be a directory, not a symlink";

std::unexpected<OfficeToolsStepError> integrity(const fs::path& path, std::string reason) {
  return std::unexpected(OfficeToolsStepError(MacOSOfficeToolsFailure::integrity(path.string(), std::move(reason))));
}

bool presentFollowingLinks(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

Step makeDirectories(const fs::path& directory) {
  if (directory.has_parent_path() && directory.parent_path() != directory &&
      !fs::exists(fs::symlink_status(directory.parent_path()))) {
    if (auto made = makeDirectories(directory.parent_path()); !made) return made;
  }
  return makeOfficeToolsDirectory(directory, true);
}

// What is reused must be what this user put there: a real directory (or, for a launcher, a regular file)
// of this user that nobody else can write, never a link to somewhere else.
Step verifyReused(const fs::path& path, bool directory) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return officeToolsFileError("cannot read the attributes of", path, errno);
  if (directory ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode)) {
    return integrity(path, directory ? "reused installation must be a directory, not a link"
                                     : "reused launcher must be a regular file, not a link");
  }
  if (status.st_uid != ::geteuid()) return integrity(path, "reused installation must belong to this user");
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return integrity(path, "reused installation must not be writable by group or others");
  }
  return {};
}

boost::asio::awaitable<bool> cancelled() {
  co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
}

}  // namespace

struct MacOSOfficeToolsInstaller::RunState {
  std::optional<fs::path> pendingRemoval;  // the staging directory until it is removed
};

MacOSOfficeToolsInstaller::MacOSOfficeToolsInstaller(const boost::asio::any_io_executor& executor,
                                                     foundation::Clock& clock, foundation::BlockingExecutor& blocking,
                                                     Configuration configuration)
    : Actor(executor),
      clock_(clock),
      blocking_(blocking),
      configuration_(std::move(configuration)),
      lock_(configuration_.root, clock) {}

boost::asio::awaitable<std::expected<MacOSOfficeToolsInstallation, MacOSOfficeToolsFailure>>
MacOSOfficeToolsInstaller::install(ProgressReport progress) {
  return onStrand([this, progress = std::move(progress)]()
                      -> boost::asio::awaitable<std::expected<MacOSOfficeToolsInstallation, MacOSOfficeToolsFailure>> {
    // The other run keeps its flag and its lock.
    if (busy_) co_return std::unexpected(MacOSOfficeToolsFailure::busy());
    busy_ = true;
    RunState state;
    Placed placed = std::unexpected(OfficeToolsStepError::cancellation());
    // Whatever a step throws still goes through the failure exit: nothing but a failure leaves a run.
    try {
      placed = co_await runSteps(progress, state);
    } catch (const boost::system::system_error& error) {
      if (error.code() != boost::asio::error::operation_aborted) {
        placed = std::unexpected(OfficeToolsStepError::platform(error.what()));
      }
    } catch (const std::exception& error) {
      placed = std::unexpected(OfficeToolsStepError::platform(error.what()));
    }
    if (!placed) co_return std::unexpected(failureExit(placed.error(), state));
    busy_ = false;
    co_return *placed;
  });
}

boost::asio::awaitable<MacOSOfficeToolsInstaller::Placed> MacOSOfficeToolsInstaller::runSteps(ProgressReport progress,
                                                                                              RunState& state) {
  const fs::path& root = configuration_.root;
  if (auto made = makeDirectories(root); !made) {
    struct stat status {};
    if (::lstat(root.c_str(), &status) != 0) co_return std::unexpected(made.error());
  }
  struct stat rootStatus {};
  if (::lstat(root.c_str(), &rootStatus) != 0)
    co_return officeToolsFileError("cannot read the attributes of", root, errno);
  if (!S_ISDIR(rootStatus.st_mode)) co_return integrity(root, kCacheRootReason);

  if (auto locked = co_await lock_.lockInstallation(); !locked) co_return std::unexpected(locked.error());

  const MacOSOfficeToolsInstallation installation = installationLayout(root);
  const fs::path versionDirectory = installation.runtimeRoot.parent_path();
  const fs::path runtimeLauncher = installation.runtimeRoot / "bin" / "office-tools";
  const fs::path pluginLauncher = installation.pluginRoot / "bin" / "office-tools";
  bool runtimePresent = presentFollowingLinks(runtimeLauncher);
  const bool pluginPresent = presentFollowingLinks(pluginLauncher);
  if (runtimePresent) {
    for (const fs::path& directory : {root, versionDirectory, installation.runtimeRoot}) {
      if (auto reused = verifyReused(directory, true); !reused) co_return std::unexpected(reused.error());
    }
    if (auto reused = verifyReused(runtimeLauncher, false); !reused) co_return std::unexpected(reused.error());
  }
  if (runtimePresent && pluginPresent) {
    if (auto reused = verifyReused(installation.pluginRoot, true); !reused) co_return std::unexpected(reused.error());
    if (auto reused = verifyReused(pluginLauncher, false); !reused) co_return std::unexpected(reused.error());
    if (auto released = lock_.closeInstallLock(); !released) co_return std::unexpected(released.error());
    co_return installation;
  }

  const fs::path staging = root / (std::string(kStagingPrefix) + foundation::Uuid::random().text());
  if (::mkdir(staging.c_str(), 0700) != 0)
    co_return officeToolsFileError("cannot create the directory", staging, errno);
  state.pendingRemoval = staging;

  bool freshRuntime = false;
  if (!runtimePresent) {
    const fs::path archive = staging / kArchiveName;
    DownloadNetworkWait networkWait = [this, runtimeLauncher, progress] {
      return lock_.waitForNetworkAndRelock(runtimeLauncher, progress, configuration_.awaitNetwork);
    };
    auto downloaded = co_await configuration_.download(configuration_.archiveURL, archive, progress, networkWait);
    if (!downloaded) co_return std::unexpected(downloaded.error());
    if (*downloaded) {
      if (auto placed = co_await installRuntime(progress, state, installation); !placed) {
        co_return std::unexpected(placed.error());
      }
      freshRuntime = true;
    }
  }

  if (freshRuntime || !presentFollowingLinks(pluginLauncher)) {
    progress(Progress::of(Progress::Case::preparingPlugin));
    const fs::path assembled = staging / "plugin";
    OfficeToolsPluginAssembly assembly(strand(), clock_, blocking_, configuration_.resources, configuration_.settings);
    if (auto built = co_await assembly.assemblePlugin(installation, assembled); !built) {
      co_return std::unexpected(built.error());
    }
    if (fs::exists(fs::symlink_status(installation.pluginRoot))) {
      // The plugin in place stays; it must be exactly what this run assembled.
      auto comparing = blocking_.run([assembled, pluginRoot = installation.pluginRoot] {
        return MacOSOfficeToolsIntegrity::verifyProjection(assembled, pluginRoot);
      });
      if (auto matched = co_await std::move(comparing); !matched) co_return std::unexpected(matched.error());
    } else if (auto moved = moveWithoutReplacing(assembled, installation.pluginRoot); !moved) {
      co_return std::unexpected(moved.error());
    }
  }

  if (co_await cancelled()) co_return std::unexpected(OfficeToolsStepError::cancellation());
  std::error_code removal;
  fs::remove_all(staging, removal);
  if (removal) co_return officeToolsFileError("cannot remove", staging, removal.value());
  state.pendingRemoval.reset();
  if (auto released = lock_.closeInstallLock(); !released) co_return std::unexpected(released.error());
  co_return installation;
}

boost::asio::awaitable<std::expected<void, OfficeToolsStepError>> MacOSOfficeToolsInstaller::installRuntime(
    const ProgressReport& progress, RunState& state, const MacOSOfficeToolsInstallation& installation) {
  const fs::path staging = *state.pendingRemoval;
  const fs::path archive = staging / kArchiveName;
  const fs::path extracted = staging / officeToolsRuntimeDirectoryName();
  const MacOSOfficeToolsIntegrity integrity(configuration_.settings);

  progress(Progress::of(Progress::Case::verifying));
  auto checkingArchive = blocking_.run([integrity, archive] { return integrity.verifyArchive(archive); });
  if (auto checked = co_await std::move(checkingArchive); !checked) co_return checked;

  progress(Progress::of(Progress::Case::extracting));
  // GNU tar: user.* attributes restored, modes exact whatever the umask, never the archive's owners.
  std::vector<std::string> arguments{"--xattrs", "--xattrs-include=user.*", "-p", "--no-same-owner",
                                     "-xJf",     archive.string(),          "-C", staging.string()};
  MacOSOfficeToolsCommand command(strand(), clock_);
  if (auto ran = co_await command.run(kTarExecutable, std::move(arguments), staging); !ran) co_return ran;

  progress(Progress::of(Progress::Case::verifying));
  auto checkingRuntime = blocking_.run([integrity, extracted] { return integrity.verifyRuntime(extracted); });
  if (auto checked = co_await std::move(checkingRuntime); !checked) co_return checked;

  progress(Progress::of(Progress::Case::checkingSignatures));
  auto checkingSignatures = blocking_.run(
      [extracted, settings = configuration_.settings] { return verifyRuntimeSignatures(extracted, settings); });
  if (auto checked = co_await std::move(checkingSignatures); !checked) co_return checked;

  if (co_await cancelled()) co_return std::unexpected(OfficeToolsStepError::cancellation());
  if (auto made = makeDirectories(installation.runtimeRoot.parent_path()); !made) co_return made;
  co_return moveWithoutReplacing(extracted, installation.runtimeRoot);
}

MacOSOfficeToolsFailure MacOSOfficeToolsInstaller::failureExit(const OfficeToolsStepError& error, RunState& state) {
  const MacOSOfficeToolsFailure failure = officeToolsFailure(error);
  std::string noted;
  const auto note = [&noted](const std::string& text) { noted += (noted.empty() ? "" : "; ") + text; };
  if (state.pendingRemoval) {
    std::error_code removal;
    fs::remove_all(*state.pendingRemoval, removal);
    if (removal) note("cannot remove " + state.pendingRemoval->string() + ": " + removal.message());
    state.pendingRemoval.reset();
  }
  if (auto released = lock_.closeInstallLock(); !released) note(released.error().description());
  busy_ = false;
  if (noted.empty()) return failure;
  return MacOSOfficeToolsFailure::cleanup(failure.description(), noted);
}

}  // namespace wayfern
