#include "app/agent_tools/office_tools/installer/macos_office_tools_installer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>
#include <mutex>

#include "app/agent_tools/office_tools/assembly/testing/office_tools_stand_in_package.hpp"
#include "app/agent_tools/office_tools/failures/office_tools_installation_failure.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Progress = MacOSOfficeToolsProgress;
using Installed = std::expected<MacOSOfficeToolsInstallation, MacOSOfficeToolsFailure>;
using foundation::testing::readTestFile;

// The installer over a stand-in package. Until the HTTPS download is merged in, the archive is fetched
// by copying the file the test serves, reporting progress as the download does.
class MacOSOfficeToolsInstallerTest : public ::testing::Test {
 protected:
  MacOSOfficeToolsInstallerTest() : package_(office_tools_testing::buildStandInPackage(directory_.path() / "build")) {
    served_ = package_.archive;
  }

  MacOSOfficeToolsInstaller::Configuration configuration() {
    MacOSOfficeToolsInstaller::ArchiveDownload download =
        [this](std::string url, fs::path destination, MacOSOfficeToolsInstaller::ProgressReport progress,
               MacOSOfficeToolsInstaller::DownloadNetworkWait networkWait) {
          return copyArchive(std::move(url), std::move(destination), std::move(progress), std::move(networkWait));
        };
    OfficeToolsInstallLock::NetworkWait network = [this] { return networkBack(); };
    return {root(),   package_.settings, "https://downloads.test/archive.tar.xz",
            download, network,           {package_.resources, directory_.path() / "fonts"}};
  }
  boost::asio::awaitable<std::expected<bool, OfficeToolsStepError>> copyArchive(
      std::string url, fs::path destination, MacOSOfficeToolsInstaller::ProgressReport progress,
      MacOSOfficeToolsInstaller::DownloadNetworkWait networkWait) {
    EXPECT_EQ(url, "https://downloads.test/archive.tar.xz");
    ++downloads_;
    progress(Progress::downloading(0));
    if (connectionDrops_) {
      // The connection dropped: the run's network wait decides whether the archive is still wanted.
      auto wanted = co_await networkWait();
      if (!wanted || !*wanted) co_return wanted;
    }
    if (downloadDelay_ > 0ms) co_await clock_.sleepFor(downloadDelay_);
    if (failDownload_) co_return std::unexpected(failDownload_(destination));
    std::error_code error;
    fs::copy_file(served_, destination, error);
    if (error) co_return std::unexpected(OfficeToolsStepError::platform(error.message()));
    progress(Progress::downloading(static_cast<std::int64_t>(fs::file_size(destination))));
    co_return true;
  }

  boost::asio::awaitable<std::expected<void, OfficeToolsStepError>> networkBack() {
    if (whileOffline_) whileOffline_();
    co_return std::expected<void, OfficeToolsStepError>{};
  }

  Installed install(MacOSOfficeToolsInstaller& installer) {
    io_.restart();
    auto result = foundation::testing::futureOfAwaitable(io_.get_executor(), installer.install(recorder()));
    return foundation::testing::waitOnIoContext(io_, std::move(result), 60s, "the installer");
  }
  MacOSOfficeToolsInstaller::ProgressReport recorder() {
    return [this](Progress progress) {
      std::lock_guard lock(mutex_);
      progress_.push_back(progress);
    };
  }
  std::vector<Progress> takeProgress() {
    std::lock_guard lock(mutex_);
    return std::exchange(progress_, {});
  }
  std::vector<fs::path> stagingDirectories() const {
    std::vector<fs::path> found;
    if (!fs::exists(root())) return found;
    for (const auto& item : fs::directory_iterator(root())) {
      if (item.path().filename().string().starts_with(".staging-")) found.push_back(item.path());
    }
    return found;
  }
  static std::string code(const MacOSOfficeToolsFailure& failure) {
    return *OfficeToolsInstallationFailure::fromError(failure).jsonValue().findString("code");
  }

  fs::path root() const { return directory_.path() / "data/Dursa Bar/OfficeTools"; }

  foundation::testing::TemporaryDirectory directory_;
  office_tools_testing::StandInPackage package_;
  fs::path served_;
  int downloads_ = 0;
  std::chrono::milliseconds downloadDelay_{0};
  bool connectionDrops_ = false;
  std::function<OfficeToolsStepError(const fs::path& destination)> failDownload_;
  std::function<void()> whileOffline_;
  std::mutex mutex_;
  std::vector<Progress> progress_;
  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_;
};

TEST_F(MacOSOfficeToolsInstallerTest, FreshRunPassesEveryStageAndLaterRunsReuseWhatIsInPlace) {
  MacOSOfficeToolsInstaller installer(io_.get_executor(), clock_, blocking_, configuration());
  const auto installed = install(installer);
  ASSERT_TRUE(installed) << installed.error().description();
  EXPECT_EQ(*installed, installationLayout(root()));
  using Case = Progress::Case;
  EXPECT_EQ(takeProgress(),
            (std::vector<Progress>{Progress::downloading(0), Progress::downloading(package_.settings.archiveSize),
                                   Progress::of(Case::verifying), Progress::of(Case::extracting),
                                   Progress::of(Case::verifying), Progress::of(Case::checkingSignatures),
                                   Progress::of(Case::preparingPlugin)}));
  EXPECT_EQ(readTestFile(installed->runtimeRoot / "bin/office-tools"), office_tools_testing::kRuntimeLauncherText);
  EXPECT_TRUE(fs::is_regular_file(installed->pluginRoot / "shared-runtime.json"));
  EXPECT_EQ(foundation::testing::permissionBits(installed->pluginRoot / "bin/office-tools"), 0755u);
  EXPECT_TRUE(stagingDirectories().empty());
  EXPECT_FALSE(installer.busy());

  // A second launch: nothing downloaded, no staging directory, no progress.
  MacOSOfficeToolsInstaller second(io_.get_executor(), clock_, blocking_, configuration());
  EXPECT_EQ(install(second), *installed);
  EXPECT_EQ(downloads_, 1);
  EXPECT_TRUE(takeProgress().empty());

  // Only the plugin missing: it alone is assembled again.
  fs::remove_all(installed->pluginRoot);
  EXPECT_EQ(install(second), *installed);
  EXPECT_EQ(downloads_, 1);
  EXPECT_EQ(takeProgress(), std::vector<Progress>{Progress::of(Case::preparingPlugin)});
  EXPECT_TRUE(stagingDirectories().empty());

  // A plugin folder in place without its launcher stays and is compared with what is assembled, which
  // finds the launcher missing.
  fs::remove(installed->pluginRoot / "bin/office-tools");
  const auto differs = install(second);
  ASSERT_FALSE(differs);
  EXPECT_EQ(differs.error().kind(), MacOSOfficeToolsFailure::Case::filesystem);
  EXPECT_NE(differs.error().description().find("bin/office-tools"), std::string::npos) << differs.error().description();
  EXPECT_TRUE(fs::is_regular_file(installed->pluginRoot / "shared-runtime.json"));
  EXPECT_TRUE(stagingDirectories().empty());
}

TEST_F(MacOSOfficeToolsInstallerTest, UserAttributesOfThePackageSurviveTheUnpacking) {
  package_ = office_tools_testing::buildStandInPackage(directory_.path() / "with-attribute", true);
  if (!package_.extendedAttribute) {
    GTEST_SKIP() << "this file system refuses user extended attributes (errno " << errno << ")";
  }
  served_ = package_.archive;
  MacOSOfficeToolsInstaller installer(io_.get_executor(), clock_, blocking_, configuration());
  const auto installed = install(installer);
  ASSERT_TRUE(installed) << installed.error().description();
  char value[64] = {};
  const auto size = ::getxattr((installed->runtimeRoot / "provenance").c_str(), office_tools_testing::kAttributeName,
                               value, sizeof value);
  EXPECT_EQ(std::string_view(value, size > 0 ? static_cast<std::size_t>(size) : 0),
            office_tools_testing::kAttributeValue);
}

TEST_F(MacOSOfficeToolsInstallerTest, OneChangedByteFailsTheArchiveCheckAndLeavesNoStaging) {
  std::string bytes = readTestFile(package_.archive);
  bytes[bytes.size() / 3] = static_cast<char>(bytes[bytes.size() / 3] ^ 0x20);
  served_ = directory_.path() / "changed.tar.xz";
  foundation::testing::writeTestFile(served_, bytes);

  MacOSOfficeToolsInstaller installer(io_.get_executor(), clock_, blocking_, configuration());
  const auto installed = install(installer);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().kind(), MacOSOfficeToolsFailure::Case::integrity) << installed.error().description();
  EXPECT_EQ(code(installed.error()), "integrityFailed");
  EXPECT_TRUE(stagingDirectories().empty());
  EXPECT_FALSE(fs::exists(installationLayout(root()).runtimeRoot));
  EXPECT_FALSE(installer.busy());

  // The lock was let go: a good archive installs on the same installer.
  served_ = package_.archive;
  EXPECT_TRUE(install(installer));
}

TEST_F(MacOSOfficeToolsInstallerTest, RunsAreSerialisedInTheProcessAndAcrossProcesses) {
  // Two runs of one installer: the second is busy at once, the first completes.
  downloadDelay_ = 300ms;
  MacOSOfficeToolsInstaller installer(io_.get_executor(), clock_, blocking_, configuration());
  io_.restart();
  auto first = foundation::testing::futureOfAwaitable(io_.get_executor(), installer.install(recorder()));
  auto second = foundation::testing::futureOfAwaitable(io_.get_executor(), installer.install(recorder()));
  const auto secondResult = foundation::testing::waitOnIoContext(io_, std::move(second), 30s, "the second run");
  ASSERT_FALSE(secondResult);
  EXPECT_EQ(secondResult.error(), MacOSOfficeToolsFailure::busy());
  EXPECT_TRUE(foundation::testing::waitOnIoContext(io_, std::move(first), 60s, "the first run"));
  fs::remove_all(installationLayout(root()).runtimeRoot.parent_path());

  // Another process on the same cache root holds the lock, with its staging directory.
  const fs::path otherStaging = root() / ".staging-OTHER";
  fs::create_directories(otherStaging);
  foundation::testing::writeTestFile(otherStaging / "office-tools.tar.xz", "partial");
  auto holder =
      platform::ChildProcess::spawn("/usr/bin/python3",
                                    {"-c",
                                     "import fcntl, os, sys\nd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)\n"
                                     "fcntl.flock(d, fcntl.LOCK_EX)\nprint('locked', flush=True)\nsys.stdin.read()\n",
                                     (root() / ".install.lock").string()},
                                    {"PATH=/usr/bin:/bin"})
          .value();
  foundation::testing::PipeReader reader(holder.standardOutput());
  ASSERT_EQ(reader.readLine(), "locked");
  const auto busy = install(installer);
  ASSERT_FALSE(busy);
  EXPECT_EQ(code(busy.error()), "installationBusy");
  EXPECT_EQ(readTestFile(otherStaging / "office-tools.tar.xz"), "partial");
  EXPECT_EQ(stagingDirectories(), std::vector<fs::path>{otherStaging});
  holder.closeStandardInput();
  EXPECT_TRUE(holder.waitForExit(kWaitLimit).value());
}

TEST_F(MacOSOfficeToolsInstallerTest, RuntimeInstalledElsewhereDuringTheNetworkWaitIsTakenAsItIs) {
  // An installation made by "another process" in another cache root, moved in while this run is offline.
  const fs::path elsewhere = directory_.path() / "elsewhere";
  auto elsewhereConfiguration = configuration();
  elsewhereConfiguration.root = elsewhere;
  MacOSOfficeToolsInstaller other(io_.get_executor(), clock_, blocking_, elsewhereConfiguration);
  ASSERT_TRUE(install(other));
  takeProgress();
  const auto layout = installationLayout(root());
  whileOffline_ = [&] {
    fs::create_directories(layout.runtimeRoot.parent_path());
    fs::copy(installationLayout(elsewhere).runtimeRoot, layout.runtimeRoot, fs::copy_options::recursive);
  };
  connectionDrops_ = true;
  MacOSOfficeToolsInstaller installer(io_.get_executor(), clock_, blocking_, configuration());
  ASSERT_TRUE(install(installer));
  using Case = Progress::Case;
  // No archive checked or unpacked: only the plugin is assembled, for the runtime that arrived.
  EXPECT_EQ(takeProgress(), (std::vector<Progress>{Progress::downloading(0), Progress::of(Case::waitingForNetwork),
                                                   Progress::of(Case::preparingPlugin)}));
  EXPECT_TRUE(fs::is_regular_file(layout.pluginRoot / "bin/office-tools"));
  EXPECT_TRUE(stagingDirectories().empty());
}

TEST_F(MacOSOfficeToolsInstallerTest, CancelledRunEndsCancelledAfterItsCleanUp) {
  downloadDelay_ = 10s;
  MacOSOfficeToolsInstaller installer(io_.get_executor(), clock_, blocking_, configuration());
  boost::asio::cancellation_signal cancel;
  io_.restart();
  auto running =
      foundation::testing::futureOfAwaitable(io_.get_executor(), installer.install(recorder()), cancel.slot());
  foundation::testing::runIoContextUntil(
      io_, [this] { return downloads_ == 1; }, 10s);
  EXPECT_EQ(stagingDirectories().size(), 1u);
  cancel.emit(boost::asio::cancellation_type::terminal);
  const auto cancelled = foundation::testing::waitOnIoContext(io_, std::move(running), kWaitLimit, "the cancelled run");
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), MacOSOfficeToolsFailure::cancelled());
  EXPECT_EQ(code(cancelled.error()), "installationCancelled");
  EXPECT_TRUE(stagingDirectories().empty());
  EXPECT_FALSE(installer.busy());
  downloadDelay_ = 0ms;
  EXPECT_TRUE(install(installer));
}

// Sets or clears the immutable flag, which keeps even the superuser from removing a file.
bool setImmutable(const fs::path& file, bool immutable) {
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  int flags = 0;
  bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  done = done && ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(descriptor);
  return done;
}

TEST_F(MacOSOfficeToolsInstallerTest, StagingThatCannotBeRemovedIsReportedWithTheFailure) {
  fs::path stuck;
  bool flagged = false;
  failDownload_ = [&](const fs::path& destination) {
    stuck = destination;
    foundation::testing::writeTestFile(stuck, "partial");
    flagged = setImmutable(stuck, true);
    return OfficeToolsStepError(MacOSOfficeToolsFailure::download("connection refused"));
  };
  MacOSOfficeToolsInstaller installer(io_.get_executor(), clock_, blocking_, configuration());
  const auto failed = install(installer);
  if (flagged) setImmutable(stuck, false);
  if (!flagged) GTEST_SKIP() << "no immutable flag here (not the superuser, or the file system has none)";
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), MacOSOfficeToolsFailure::Case::cleanup);
  EXPECT_TRUE(failed.error().description().starts_with("Download: connection refused; cleanup: cannot remove " +
                                                       stuck.parent_path().string() + ": "))
      << failed.error().description();
  EXPECT_EQ(code(failed.error()), "cleanupFailed");
  EXPECT_FALSE(installer.busy());
  fs::remove_all(stuck.parent_path());
  failDownload_ = nullptr;
  EXPECT_TRUE(install(installer));  // the lock was let go all the same
}

TEST_F(MacOSOfficeToolsInstallerTest, ReusedInstallationMustBeTheUsersOwnAndNoLinks) {
  MacOSOfficeToolsInstaller installer(io_.get_executor(), clock_, blocking_, configuration());
  const auto installed = install(installer);
  ASSERT_TRUE(installed) << installed.error().description();
  const fs::path moved = directory_.path() / "moved";
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::function<void()> repair;
    fs::path path;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"plugin writable by the group", [&] { fs::permissions(installed->pluginRoot, fs::perms(0775)); },
       [&] { fs::permissions(installed->pluginRoot, fs::perms(0755)); }, installed->pluginRoot,
       "reused installation must not be writable by group or others"},
      {"runtime replaced by a link",
       [&] {
         fs::rename(installed->runtimeRoot, moved);
         fs::create_directory_symlink(moved, installed->runtimeRoot);
       },
       [&] {
         fs::remove(installed->runtimeRoot);
         fs::rename(moved, installed->runtimeRoot);
       },
       installed->runtimeRoot, "reused installation must be a directory, not a link"},
      {"plugin launcher replaced by a link",
       [&] {
         fs::rename(installed->pluginRoot / "bin/office-tools", moved);
         fs::create_symlink(moved, installed->pluginRoot / "bin/office-tools");
       },
       [&] {
         fs::remove(installed->pluginRoot / "bin/office-tools");
         fs::rename(moved, installed->pluginRoot / "bin/office-tools");
       },
       installed->pluginRoot / "bin/office-tools", "reused launcher must be a regular file, not a link"},
  };
  if (::geteuid() == 0) {
    cases.push_back({"version directory of another user",
                     [&] { ASSERT_EQ(::chown(installed->runtimeRoot.parent_path().c_str(), 65534, 65534), 0); },
                     [&] { ASSERT_EQ(::chown(installed->runtimeRoot.parent_path().c_str(), 0, 0), 0); },
                     installed->runtimeRoot.parent_path(), "reused installation must belong to this user"});
  }
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    testCase.spoil();
    const auto refused = install(installer);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), MacOSOfficeToolsFailure::integrity(testCase.path.string(), testCase.reason));
    EXPECT_EQ(downloads_, 1);
    testCase.repair();
    EXPECT_TRUE(install(installer));
  }
  if (::geteuid() != 0) std::cout << "not the superuser: another user's directory was not tried\n";

  // A cache root that is a link, even to a directory, is never used.
  fs::rename(root(), directory_.path() / "real-root");
  fs::create_directory_symlink(directory_.path() / "real-root", root());
  const auto linked = install(installer);
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error(),
            MacOSOfficeToolsFailure::integrity(root().string(), "cache root must be a directory, not a symlink"));
}

}  // namespace
}  // namespace wayfern
