#include "app/agent_runtime/process/home/macos_vaded_app_server_ownership.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/agent_runtime/process/testing/runtime_home_test_support.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using foundation::testing::permissionBits;
using foundation::testing::ScopedUmask;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;
using testing::RunningStandIn;
using testing::ScriptedProcessTable;

// An inspector that sees no other app-server, whatever else runs on this machine.
MacOSProcessIdentityInspector seeingNoEngine() {
  return MacOSProcessIdentityInspector(std::make_shared<ScriptedProcessTable>());
}

// Another process that opens the lock file itself and tries to lock it, as a second instance of the
// application would; it keeps what it got until it is released.
class OtherInstance {
 public:
  explicit OtherInstance(const fs::path& lockFile) {
    int report[2];
    int hold[2];
    if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    process_ = ::fork();
    if (process_ < 0) throw std::runtime_error("fork");
    if (process_ == 0) {
      ::close(report[0]);
      ::close(hold[1]);
      const int descriptor = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      const char answer = descriptor >= 0 && ::fcntl(descriptor, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n';
      if (::write(report[1], &answer, 1) != 1) ::_exit(1);
      char ignored;
      while (::read(hold[0], &ignored, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(report[1]);
    ::close(hold[0]);
    holdOpen_ = hold[1];
    char answer = 'n';
    const bool reported = ::read(report[0], &answer, 1) == 1;
    ::close(report[0]);
    if (!reported) throw std::runtime_error("the other instance did not report");
    locked_ = answer == 'y';
  }
  ~OtherInstance() { release(); }
  OtherInstance(const OtherInstance&) = delete;
  OtherInstance& operator=(const OtherInstance&) = delete;

  bool locked() const { return locked_; }

  // Ends the other process, and with it its lock.
  void release() {
    if (process_ <= 0) return;
    ::close(holdOpen_);
    ::waitpid(process_, nullptr, 0);
    process_ = 0;
  }

 private:
  pid_t process_ = 0;
  int holdOpen_ = -1;
  bool locked_ = false;
};

bool isCloseOnExec(int descriptor) { return (::fcntl(descriptor, F_GETFD) & FD_CLOEXEC) != 0; }

class MacOSVadedAppServerOwnershipTest : public ::testing::Test {
 protected:
  TemporaryDirectory directory;
  fs::path home = directory.path() / "VadedHome";
  fs::path lockFile = home / ".wayfern-app-server-owner.lock";
  fs::path formerRecord = home / ".wayfern-app-server-owner.json";

  void SetUp() override { fs::create_directory(home); }
};

TEST_F(MacOSVadedAppServerOwnershipTest, ClaimCreatesAnEmptyPrivateLockFileAndHoldsItCloseOnExec) {
  const ScopedUmask permissive(0);
  MacOSVadedAppServerOwnership ownership(home, seeingNoEngine());
  EXPECT_EQ(ownership.lockURL(), lockFile);
  ASSERT_TRUE(ownership.claim());
  ASSERT_TRUE(ownership.lockDescriptor());
  EXPECT_TRUE(isCloseOnExec(*ownership.lockDescriptor()));
  EXPECT_EQ(permissionBits(lockFile), 0600U);
  EXPECT_EQ(fs::file_size(lockFile), 0U);

  OtherInstance other(lockFile);
  EXPECT_FALSE(other.locked());
  ownership.release();
  EXPECT_FALSE(ownership.lockDescriptor());
}

TEST_F(MacOSVadedAppServerOwnershipTest, AnExistingLockFileIsMadePrivateAgainAndLeftEmpty) {
  writeTestFile(lockFile, "");
  ASSERT_EQ(::chmod(lockFile.c_str(), 0644), 0);
  MacOSVadedAppServerOwnership ownership(home, seeingNoEngine());
  ASSERT_TRUE(ownership.acquireLock());
  EXPECT_EQ(permissionBits(lockFile), 0600U);
  ownership.release();
}

TEST_F(MacOSVadedAppServerOwnershipTest, ASecondInstanceIsRefusedAndLeavesTheFirstUntouched) {
  MacOSVadedAppServerOwnership first(home, seeingNoEngine());
  ASSERT_TRUE(first.claim());
  {
    OtherInstance second(lockFile);
    EXPECT_FALSE(second.locked());
  }
  // Still held: another process still cannot lock.
  OtherInstance third(lockFile);
  EXPECT_FALSE(third.locked());
  third.release();
  first.release();
}

TEST_F(MacOSVadedAppServerOwnershipTest, ClaimFailsWhileAnotherProcessHoldsTheLock) {
  OtherInstance other(lockFile);
  ASSERT_TRUE(other.locked());

  MacOSVadedAppServerOwnership ownership(home, seeingNoEngine());
  EXPECT_EQ(ownership.claim(), std::unexpected(VadedAppServerFailure::ownershipHeldByActiveApplication()));
  EXPECT_FALSE(ownership.lockDescriptor());
  EXPECT_EQ(ownership.isHeldByAnotherApplication(), true);

  other.release();
  EXPECT_EQ(ownership.isHeldByAnotherApplication(), false);
  EXPECT_TRUE(ownership.claim());
  ownership.release();
}

TEST_F(MacOSVadedAppServerOwnershipTest, ALockFileLeftByAnEndedInstanceDoesNotBlock) {
  {
    OtherInstance crashed(lockFile);
    ASSERT_TRUE(crashed.locked());
  }
  ASSERT_TRUE(fs::exists(lockFile));
  MacOSVadedAppServerOwnership ownership(home, seeingNoEngine());
  EXPECT_EQ(ownership.isHeldByAnotherApplication(), false);
  EXPECT_TRUE(ownership.claim());
  ownership.release();
}

TEST_F(MacOSVadedAppServerOwnershipTest, TheSameValueCannotTakeTheLockTwiceUntilReleased) {
  MacOSVadedAppServerOwnership ownership(home, seeingNoEngine());
  ASSERT_TRUE(ownership.acquireLock());
  EXPECT_EQ(ownership.acquireLock(), std::unexpected(VadedAppServerFailure::ownershipAlreadyHeld()));
  EXPECT_EQ(ownership.claim(), std::unexpected(VadedAppServerFailure::ownershipAlreadyHeld()));
  EXPECT_EQ(ownership.isHeldByAnotherApplication(),
            std::unexpected(VadedAppServerFailure::ownershipAlreadyHeld()));
  // A copy carries the descriptor, so it is refused the same way.
  const MacOSVadedAppServerOwnership copy = ownership;
  EXPECT_EQ(copy.lockDescriptor(), ownership.lockDescriptor());
  EXPECT_EQ(copy.isHeldByAnotherApplication(), std::unexpected(VadedAppServerFailure::ownershipAlreadyHeld()));

  ownership.release();
  ownership.release();  // nothing left to release
  EXPECT_TRUE(ownership.acquireLock());
  ownership.release();
}

TEST_F(MacOSVadedAppServerOwnershipTest, ClosingAnotherDescriptorOfTheLockFileKeepsTheClaim) {
  MacOSVadedAppServerOwnership owner(home, seeingNoEngine());
  ASSERT_TRUE(owner.claim());

  // Another value in this process opens and closes the lock file while asking; another descriptor of
  // it is opened and closed directly too.
  const MacOSVadedAppServerOwnership observer(home, seeingNoEngine());
  EXPECT_EQ(observer.isHeldByAnotherApplication(), true);
  const int other = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ::close(other);
  MacOSVadedAppServerOwnership secondValue(home, seeingNoEngine());
  EXPECT_EQ(secondValue.acquireLock(), std::unexpected(VadedAppServerFailure::ownershipHeldByActiveApplication()));

  OtherInstance second(lockFile);
  EXPECT_FALSE(second.locked());
  second.release();
  owner.release();
}

TEST_F(MacOSVadedAppServerOwnershipTest, AskingCreatesNoLockFile) {
  const MacOSVadedAppServerOwnership ownership(home, seeingNoEngine());
  EXPECT_EQ(ownership.isHeldByAnotherApplication(), false);
  EXPECT_FALSE(fs::exists(lockFile));
}

TEST_F(MacOSVadedAppServerOwnershipTest, ReportsALockFileThatCannotBeOpened) {
  const fs::path missingHome = directory.path() / "missing";
  MacOSVadedAppServerOwnership inMissingHome(missingHome, seeingNoEngine());
  const std::string missingLock = (missingHome / ".wayfern-app-server-owner.lock").string();
  EXPECT_EQ(inMissingHome.acquireLock(),
            std::unexpected(VadedAppServerFailure::ownershipLockOpenFailed(missingLock, ENOENT)));
  EXPECT_EQ(inMissingHome.isHeldByAnotherApplication(), false);

  const fs::path fileHome = directory.path() / "a-file";
  writeTestFile(fileHome, "");
  const std::string fileLock = (fileHome / ".wayfern-app-server-owner.lock").string();
  EXPECT_EQ(MacOSVadedAppServerOwnership(fileHome, seeingNoEngine()).isHeldByAnotherApplication(),
            std::unexpected(VadedAppServerFailure::ownershipLockOpenFailed(fileLock, ENOTDIR)));

  // A link planted in place of the lock file is not followed, so its target keeps its mode.
  const fs::path target = directory.path() / "target";
  writeTestFile(target, "keep");
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  fs::create_symlink(target, lockFile);
  MacOSVadedAppServerOwnership linked(home, seeingNoEngine());
  EXPECT_EQ(linked.acquireLock(),
            std::unexpected(VadedAppServerFailure::ownershipLockOpenFailed(lockFile.string(), ELOOP)));
  EXPECT_FALSE(linked.lockDescriptor());
  EXPECT_EQ(permissionBits(target), 0644U);
}

TEST_F(MacOSVadedAppServerOwnershipTest, AClaimDeletesTheFormerOwnerRecord) {
  writeTestFile(formerRecord, R"({"pid":1})");
  MacOSVadedAppServerOwnership ownership(home, seeingNoEngine());
  ASSERT_TRUE(ownership.claim());
  EXPECT_FALSE(fs::exists(formerRecord));
  ownership.release();
  // Nothing to delete is no failure.
  EXPECT_TRUE(ownership.claim());
  ownership.release();
}

TEST_F(MacOSVadedAppServerOwnershipTest, AnotherEngineUsingTheHomeFailsTheClaimAndGivesUpTheLock) {
  writeTestFile(formerRecord, "{}");
  RunningStandIn engine({"VADED_HOME=" + home.string()});
  MacOSVadedAppServerOwnership ownership(home);
  EXPECT_EQ(ownership.claim(), std::unexpected(VadedAppServerFailure::existingEngineUsingHome()));
  EXPECT_FALSE(ownership.lockDescriptor());
  EXPECT_TRUE(fs::exists(formerRecord));
  OtherInstance other(lockFile);
  EXPECT_TRUE(other.locked());
}

TEST_F(MacOSVadedAppServerOwnershipTest, AnUnreadableProcessListFailsTheClaimAndGivesUpTheLock) {
  auto table = std::make_shared<ScriptedProcessTable>();
  table->list = std::unexpected(ProcessListFailure{EIO});
  MacOSVadedAppServerOwnership ownership(home, MacOSProcessIdentityInspector(table));
  EXPECT_EQ(ownership.claim(), std::unexpected(VadedAppServerFailure::ownershipProcessListFailed(EIO)));
  EXPECT_FALSE(ownership.lockDescriptor());
  OtherInstance other(lockFile);
  EXPECT_TRUE(other.locked());
}

}  // namespace
}  // namespace wayfern
