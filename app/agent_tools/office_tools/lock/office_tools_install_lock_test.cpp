#include "app/agent_tools/office_tools/lock/office_tools_install_lock.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>

#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using Progress = MacOSOfficeToolsProgress;

// Another process on the same cache root: takes the lock (waiting for it), says "locked", then after
// `holdSeconds` creates `launcher` (when given) and ends, or holds it until its input closes.
platform::ChildProcess otherInstaller(const std::filesystem::path& lockFile, double holdSeconds = -1,
                                      const std::filesystem::path& launcher = {}) {
  const std::string script = R"(
import fcntl, os, sys, time
descriptor = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)
fcntl.flock(descriptor, fcntl.LOCK_EX)
print("locked", flush=True)
if float(sys.argv[2]) < 0:
    sys.stdin.read()
else:
    time.sleep(float(sys.argv[2]))
    if sys.argv[3]:
        open(sys.argv[3], "w").close()
)";
  return platform::ChildProcess::spawn(
             "/usr/bin/python3", {"-c", script, lockFile.string(), std::to_string(holdSeconds), launcher.string()},
             {"PATH=/usr/bin:/bin"})
      .value();
}

class OfficeToolsInstallLockTest : public ::testing::Test {
 protected:
  template <typename T>
  T wait(boost::asio::awaitable<T> operation, boost::asio::cancellation_slot cancel = {}) {
    io_.restart();
    auto result = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation), cancel);
    return foundation::testing::waitOnIoContext(io_, std::move(result), kWaitLimit, "the install lock");
  }
  static void expectLocked(platform::ChildProcess& child) {
    foundation::testing::PipeReader reader(child.standardOutput());
    ASSERT_EQ(reader.readLine(), "locked");
  }

  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  foundation::testing::TemporaryDirectory root_;
  OfficeToolsInstallLock lock_{root_.path(), clock_};
};

TEST_F(OfficeToolsInstallLockTest, SecondProcessIsBusyAtOnceAndTakesTheLockOnceTheHolderIsKilled) {
  auto holder = otherInstaller(lock_.lockFile());
  expectLocked(holder);
  const auto busy = wait(lock_.lockInstallation());
  ASSERT_FALSE(busy);
  EXPECT_EQ(officeToolsFailure(busy.error()), MacOSOfficeToolsFailure::busy());
  EXPECT_EQ(std::filesystem::file_size(lock_.lockFile()), 0u);
  EXPECT_EQ(foundation::testing::permissionBits(lock_.lockFile()), 0600u);
  ASSERT_TRUE(lock_.closeInstallLock());

  ASSERT_TRUE(holder.sendSignal(SIGKILL));
  ASSERT_TRUE(holder.waitForExit(kWaitLimit).value());
  EXPECT_TRUE(wait(lock_.lockInstallation()));
  EXPECT_GE(lock_.lockDescriptor(), 0);
  EXPECT_TRUE(lock_.closeInstallLock());
  EXPECT_EQ(lock_.lockDescriptor(), -1);
  EXPECT_TRUE(lock_.closeInstallLock());  // nothing held: nothing happens
  EXPECT_TRUE(std::filesystem::exists(lock_.lockFile()));
}

TEST_F(OfficeToolsInstallLockTest, WaitingPollsUntilTheHolderEndsAndCancellationEndsTheWait) {
  auto holder = otherInstaller(lock_.lockFile(), 0.6);
  expectLocked(holder);
  int waits = 0;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(wait(lock_.lockInstallation([&waits] { ++waits; })));
  EXPECT_EQ(waits, 1);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 500ms);
  ASSERT_TRUE(lock_.closeInstallLock());

  auto keeper = otherInstaller(lock_.lockFile());
  expectLocked(keeper);
  boost::asio::cancellation_signal cancel;
  io_.restart();
  auto waiting =
      foundation::testing::futureOfAwaitable(io_.get_executor(), lock_.lockInstallation([] {}), cancel.slot());
  foundation::testing::runIoContextUntil(
      io_, [] { return false; }, 300ms);
  cancel.emit(boost::asio::cancellation_type::terminal);
  const auto cancelled = foundation::testing::waitOnIoContext(io_, std::move(waiting), kWaitLimit, "the cancelled wait");
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(cancelled.error().isCancellation());
  EXPECT_GE(lock_.lockDescriptor(), 0);  // the failure exit closes it
  EXPECT_TRUE(lock_.closeInstallLock());
  keeper.closeStandardInput();
  EXPECT_TRUE(keeper.waitForExit(kWaitLimit).value());
}

TEST_F(OfficeToolsInstallLockTest, LinkAtTheLockPathIsNeverFollowed) {
  std::filesystem::create_symlink(root_.path() / "elsewhere", lock_.lockFile());
  const auto opened = wait(lock_.lockInstallation());
  ASSERT_FALSE(opened);
  EXPECT_EQ(officeToolsFailure(opened.error()),
            MacOSOfficeToolsFailure::filesystem("openInstallLock", "errno=" + std::to_string(ELOOP)));
  EXPECT_TRUE(std::filesystem::is_symlink(lock_.lockFile()));
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "elsewhere"));
}

TEST_F(OfficeToolsInstallLockTest, NetworkWaitGivesTheLockUpAndAnswersWhetherTheRuntimeIsStillMissing) {
  const auto launcher = root_.path() / "office-tools";
  ASSERT_TRUE(wait(lock_.lockInstallation()));
  std::vector<Progress> reported;
  std::optional<platform::ChildProcess> other;
  // While this run waits for the network, another process takes the lock and installs the runtime.
  OfficeToolsInstallLock::NetworkWait network =
      [&]() -> boost::asio::awaitable<std::expected<void, OfficeToolsStepError>> {
    other.emplace(otherInstaller(lock_.lockFile(), 0.6, launcher));
    expectLocked(*other);
    co_return std::expected<void, OfficeToolsStepError>{};
  };
  const auto missing = wait(lock_.waitForNetworkAndRelock(
      launcher, [&](Progress progress) { reported.push_back(progress); }, network));
  ASSERT_TRUE(missing) << missing.error().text();
  EXPECT_FALSE(*missing);
  EXPECT_EQ(reported, (std::vector<Progress>{Progress::of(Progress::Case::waitingForNetwork),
                                             Progress::of(Progress::Case::waitingForInstaller)}));
  EXPECT_TRUE(other->waitForExit(kWaitLimit).value());

  // Nobody else: no waitingForInstaller, and the runtime is still missing.
  std::filesystem::remove(launcher);
  reported.clear();
  OfficeToolsInstallLock::NetworkWait ready =
      []() -> boost::asio::awaitable<std::expected<void, OfficeToolsStepError>> {
    co_return std::expected<void, OfficeToolsStepError>{};
  };
  EXPECT_EQ(wait(lock_.waitForNetworkAndRelock(
                launcher, [&](Progress progress) { reported.push_back(progress); }, ready)),
            true);
  EXPECT_EQ(reported, (std::vector<Progress>{Progress::of(Progress::Case::waitingForNetwork)}));
}

}  // namespace
}  // namespace wayfern
