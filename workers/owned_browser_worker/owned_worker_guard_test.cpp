// The owned-browser worker's resource guard and process hygiene, on the real program: its parent's
// death, the memory and CPU limits (through the test build's low limits), limits that cannot be
// installed, and the descriptors it keeps.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/testing/file_wait.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "stand_ins/session_keeper/kept_program.hpp"
#include "workers/owned_browser_worker/testing/owned_browser_worker_peer.hpp"

namespace workers {
namespace {

using foundation::testing::kWaitLimit;
using platform::ChildTermination;
using testing::kTestBootstrap;
using testing::OwnedBrowserWorkerPeer;
using testing::ownedWorkerExit;

std::string resourceFailureLine(std::string_view code) {
  return "corvane-talvo-owned-worker resource failure: " + std::string(code) + "\n";
}

// Orphans of our children come to us while it lives, so a test can reap a grandchild.
class AdoptedOrphans {
 public:
  AdoptedOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~AdoptedOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }

  // How the adopted process `pid` ended; nothing before the deadline.
  static std::optional<ChildTermination> waitForEnd(pid_t pid, std::chrono::milliseconds timeout) {
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (descriptor < 0) return std::nullopt;
    pollfd ended{descriptor, POLLIN, 0};
    std::optional<ChildTermination> termination;
    if (::poll(&ended, 1, static_cast<int>(timeout.count())) == 1) {
      siginfo_t info{};
      if (::waitid(P_PIDFD, static_cast<id_t>(descriptor), &info, WEXITED) == 0) {
        termination = info.si_code == CLD_EXITED ? ChildTermination{ChildTermination::Kind::exited, info.si_status}
                                                 : ChildTermination{ChildTermination::Kind::signalled, info.si_status};
      }
    }
    ::close(descriptor);
    return termination;
  }
};

TEST(OwnedWorkerResourceGuard, EndsTheWorkerWhenItsParentDies) {
  const AdoptedOrphans orphans;
  foundation::testing::TemporaryDirectory folder;
  const auto pidFile = folder.path() / "worker.pid";
  // The shell starts the worker as its child on the shell's own pipes (a background job's input would be
  // the null device, so through another descriptor) and waits for it.
  OwnedBrowserWorkerPeer shell("/bin/sh", {"-c", "exec 3<&0; \"$0\" <&3 3<&- & echo $! > \"$1.part\"; mv \"$1.part\" \"$1\"; wait",
                                           OwnedBrowserWorkerPeer::workerPath(), pidFile.string()});
  ASSERT_TRUE(foundation::testing::waitForFileContaining(pidFile, "", kWaitLimit));
  pid_t worker = 0;
  std::ifstream(pidFile) >> worker;
  ASSERT_GT(worker, 0);
  ASSERT_TRUE(shell.initialize(kTestBootstrap));

  const auto killed = std::chrono::steady_clock::now();
  ASSERT_TRUE(shell.process().sendSignal(SIGKILL));
  EXPECT_EQ(AdoptedOrphans::waitForEnd(worker, kWaitLimit), ownedWorkerExit(75));
  const auto took = std::chrono::steady_clock::now() - killed;
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_EQ(shell.standardErrorToEnd(), resourceFailureLine("parent-exited"));
}

// Under a session keeper that adopts orphans, as systemd --user does, a worker whose parent ends is handed
// to the keeper rather than to init, before its guard began or after.
TEST(OwnedWorkerResourceGuard, EndsTheWorkerWhenItsParentDiesUnderASubreaper) {
  for (const auto parentEnd : {stand_ins::ParentEnd::beforeTheProgramRuns, stand_ins::ParentEnd::whenKilled}) {
    SCOPED_TRACE(stand_ins::describe(parentEnd));
    OwnedBrowserWorkerPeer keeper(stand_ins::sessionKeeperPath(),
                                  stand_ins::underSessionKeeper(parentEnd, OwnedBrowserWorkerPeer::workerPath(), {}));
    const auto kept = stand_ins::keptProcesses(keeper.readLineText());
    ASSERT_TRUE(kept.has_value());
    if (parentEnd == stand_ins::ParentEnd::whenKilled) {
      ASSERT_TRUE(keeper.initialize(kTestBootstrap));
      ASSERT_TRUE(stand_ins::killKeptParent(*kept));
    }
    // The keeper ends once the worker has, with its status.
    EXPECT_EQ(keeper.waitForExit(), ownedWorkerExit(75));
    EXPECT_EQ(keeper.standardErrorToEnd(), resourceFailureLine("parent-exited"));
  }
}

TEST(OwnedWorkerResourceGuard, EndsAWorkerWhoseResidentMemoryPassesTheLimit) {
  OwnedBrowserWorkerPeer worker(OwnedBrowserWorkerPeer::lowLimitsWorkerPath(), {});
  ASSERT_TRUE(worker.initialize(kTestBootstrap));
  // Small allocations first: a program that stays below the limit keeps running.
  ASSERT_TRUE(worker.execute("small", "return new Uint8Array(1 << 20).fill(1).length;"));
  EXPECT_EQ(worker.readLineText(), R"({"callId":"small","kind":"complete","result":1048576})");
  ASSERT_TRUE(worker.execute("large", "const kept = []; for (;;) kept.push(new Uint8Array(16 << 20).fill(1));"));
  EXPECT_EQ(worker.waitForExit(), ownedWorkerExit(75));
  EXPECT_EQ(worker.standardErrorToEnd(), resourceFailureLine("resident-memory-limit-exceeded"));
}

TEST(OwnedWorkerResourceGuard, TheCpuLimitEndsAWorkerThatSpins) {
  OwnedBrowserWorkerPeer worker(OwnedBrowserWorkerPeer::lowLimitsWorkerPath(), {});
  ASSERT_TRUE(worker.initialize(kTestBootstrap));
  ASSERT_TRUE(worker.execute("spin", "for (;;) {}"));
  // Soft and hard limit are one: the kernel's end at the hard limit comes first.
  EXPECT_EQ(worker.waitForExit(std::chrono::seconds(60)), (ChildTermination{ChildTermination::Kind::signalled, SIGKILL}));
}

// A parent's hard CPU limit below 300 s is never raised, even by a privileged worker.
TEST(OwnedWorkerResourceGuard, EndsWithStatusSeventyWhenTheLimitsCannotBeInstalled) {
  OwnedBrowserWorkerPeer worker("/bin/sh", {"-c", "ulimit -t 100 || exit 9; exec \"$0\"", OwnedBrowserWorkerPeer::workerPath()});
  EXPECT_EQ(worker.waitForExit(), ownedWorkerExit(70));
  EXPECT_EQ(worker.standardErrorToEnd(), resourceFailureLine("resource-limit-install-failed"));
  EXPECT_EQ(worker.readLineText(std::chrono::milliseconds(100)), std::nullopt);
}

TEST(OwnedWorkerResourceGuard, KeepsNoDescriptorItInheritsButItsPipesAndWritesNoCore) {
  foundation::testing::TemporaryDirectory folder;
  const auto inherited = folder.path() / "inherited";
  std::ofstream(inherited) << "left open by the parent";
  OwnedBrowserWorkerPeer worker("/bin/sh", {"-c", "exec 7<\"$1\" 9<\"$1\"; exec \"$0\"", OwnedBrowserWorkerPeer::workerPath(),
                                            inherited.string()});
  ASSERT_TRUE(worker.initialize(kTestBootstrap));
  const auto process = "/proc/" + std::to_string(worker.process().processID());
  for (const auto& entry : std::filesystem::directory_iterator(process + "/fd")) {
    EXPECT_NE(std::filesystem::read_symlink(entry.path()), inherited) << "descriptor " << entry.path().filename();
  }
  std::ifstream limits(process + "/limits");
  std::string line;
  bool sawCoreLimit = false;
  bool sawCpuLimit = false;
  while (std::getline(limits, line)) {
    if (line.starts_with("Max core file size")) sawCoreLimit = line.find(" 0                    0 ") != std::string::npos;
    if (line.starts_with("Max cpu time")) sawCpuLimit = line.find(" 300                  300 ") != std::string::npos;
  }
  EXPECT_TRUE(sawCoreLimit);
  EXPECT_TRUE(sawCpuLimit);
  EXPECT_EQ(worker.closeAndWait(), ownedWorkerExit(0));
}

TEST(OwnedBrowserWorkerOutput, EndsWithStatusSeventyFourWhenItsOutputIsClosed) {
  OwnedBrowserWorkerPeer worker;
  worker.process().closeStandardOutput();
  ASSERT_TRUE(worker.send({{"kind", "initialize"}, {"source", std::string(kTestBootstrap)}}));
  EXPECT_EQ(worker.waitForExit(), ownedWorkerExit(74));
}

}  // namespace
}  // namespace workers
