#include "app/computer_use/native_service/computer_artifact_disk_budget.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using BudgetCase = ComputerArtifactDiskBudgetFailure::Case;
constexpr std::uint64_t kReserve = ComputerArtifactFolderDiskBudget::kFreeSpaceReserve;

std::unexpected<ComputerArtifactDiskBudgetFailure> refusedWith(BudgetCase kind) {
  return std::unexpected(ComputerArtifactDiskBudgetFailure{kind});
}

// A real artefact root in a temporary directory whose volume reports the free space the test sets.
class ArtifactDiskBudgetLimits : public ::testing::Test {
 protected:
  ArtifactDiskBudgetLimits() {
    std::filesystem::create_directories(scanFolder);
    ::chmod(root.c_str(), 0700);
  }

  std::expected<void, ComputerArtifactDiskBudgetFailure> write(const std::filesystem::path& file, std::size_t size) {
    const std::vector<std::uint8_t> bytes(size, 3);
    return budget.admit(bytes, file);
  }

  void makeSparseFile(const std::filesystem::path& file, off_t size) {
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::ftruncate(descriptor, size), 0);
    ::close(descriptor);
  }

  foundation::testing::TemporaryDirectory directory;
  std::filesystem::path root = directory.path() / "Computer";
  std::filesystem::path scanFolder = root / "ScrollScans" / "scan";
  std::optional<std::uint64_t> freeBytes = std::uint64_t{1} << 40;
  ComputerArtifactFolderDiskBudget budget{root, [this](const std::filesystem::path&) { return freeBytes; }};
};

TEST_F(ArtifactDiskBudgetLimits, KeepsTheReserveFreeOnTheVolumeToTheByte) {
  struct Case {
    std::optional<std::uint64_t> freeBytes;
    std::expected<void, ComputerArtifactDiskBudgetFailure> outcome;
  };
  const std::vector<Case> cases = {
      {kReserve + 10, {}},
      {kReserve + 9, refusedWith(BudgetCase::insufficientDiskSpace)},
      {5, refusedWith(BudgetCase::insufficientDiskSpace)},
      {std::nullopt, refusedWith(BudgetCase::accountingUnavailable)},
  };
  for (const auto& scripted : cases) {
    freeBytes = scripted.freeBytes;
    EXPECT_EQ(write(scanFolder / "page-0001.png", 10), scripted.outcome)
        << (scripted.freeBytes ? std::to_string(*scripted.freeBytes) : "unknown") << " bytes free";
  }
  // A refused write leaves the file as the last admitted write left it.
  EXPECT_EQ(std::filesystem::file_size(scanFolder / "page-0001.png"), 10u);
}

TEST_F(ArtifactDiskBudgetLimits, RefusesOneFileLargerThanAFolderMayHold) {
  const std::vector<std::uint8_t> bytes(ComputerArtifactFolderDiskBudget::kArtifactFolderByteLimit + 1, 0);
  EXPECT_EQ(budget.admit(bytes, scanFolder / "huge"), refusedWith(BudgetCase::capacityExceeded));
  EXPECT_FALSE(std::filesystem::exists(scanFolder / "huge"));
}

TEST_F(ArtifactDiskBudgetLimits, MeasuresAtMostTheEntryLimit) {
  // Files and folders at any depth count: one folder and 16,383 files in it make 16,384 entries.
  const auto nested = scanFolder / "screenshots";
  std::filesystem::create_directory(nested);
  for (std::size_t index = 1; index < ComputerArtifactFolderDiskBudget::kEntryLimit; ++index) {
    const int descriptor = ::open((nested / std::to_string(index)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(descriptor, 0);
    ::close(descriptor);
  }
  EXPECT_EQ(ComputerArtifactFolderDiskBudget::folderByteCount(scanFolder), 0u);
  // The write that adds the 16,385th entry is measured before it and admitted; the next one is not.
  EXPECT_TRUE(write(scanFolder / "manifest.json", 2).has_value());
  EXPECT_EQ(write(scanFolder / "text.txt", 2), refusedWith(BudgetCase::accountingUnavailable));
}

TEST_F(ArtifactDiskBudgetLimits, RefusesACategoryFolderThatIsALink) {
  std::filesystem::create_directories(directory.path() / "elsewhere" / "capture");
  std::filesystem::create_directory_symlink(directory.path() / "elsewhere", root / "Captures");
  EXPECT_EQ(write(root / "Captures" / "capture" / "window-1.png", 1), refusedWith(BudgetCase::accountingUnavailable));
  EXPECT_FALSE(std::filesystem::exists(directory.path() / "elsewhere" / "capture" / "window-1.png"));
}

TEST_F(ArtifactDiskBudgetLimits, RefusesAnArtefactFolderThatIsALink) {
  std::filesystem::create_directories(directory.path() / "elsewhere");
  std::filesystem::create_directory_symlink(directory.path() / "elsewhere", root / "ScrollScans" / "linked");
  EXPECT_EQ(write(root / "ScrollScans" / "linked" / "page-0001.png", 1), refusedWith(BudgetCase::accountingUnavailable));
  EXPECT_TRUE(std::filesystem::is_empty(directory.path() / "elsewhere"));
}

TEST_F(ArtifactDiskBudgetLimits, RefusesPathsThatLeaveTheRootThroughDotDot) {
  std::filesystem::create_directories(directory.path() / "Captures" / "capture");
  EXPECT_EQ(write(root / "ScrollScans" / ".." / ".." / "Captures" / "capture" / "file", 1),
            refusedWith(BudgetCase::accountingUnavailable));
  EXPECT_TRUE(write(root / "ScrollScans" / "scan" / "." / "page-0002.png", 1).has_value());
  EXPECT_TRUE(std::filesystem::exists(scanFolder / "page-0002.png"));
}

TEST_F(ArtifactDiskBudgetLimits, IsBusyAtOnceWhileAnotherProcessHoldsTheLock) {
  ASSERT_TRUE(write(scanFolder / "page-0001.png", 1).has_value());  // creates the lock file
  const auto lockFile = root / "artifact-budget.lock";
  // flock(1) holds the lock until its standard input closes.
  auto holder = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/flock"),
                                              {"--exclusive", lockFile.string(), "sh", "-c", "echo held; exec cat"}, {});
  ASSERT_TRUE(holder.has_value()) << holder.error().describe();
  foundation::testing::PipeReader output(holder->standardOutput());
  ASSERT_EQ(output.readLine(), "held");

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(write(scanFolder / "page-0002.png", 1), refusedWith(BudgetCase::busy));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_FALSE(std::filesystem::exists(scanFolder / "page-0002.png"));

  holder->closeStandardInput();
  const auto ended = holder->waitForExit(kWaitLimit);
  ASSERT_TRUE(ended.has_value() && ended->has_value());
  EXPECT_TRUE(write(scanFolder / "page-0002.png", 1).has_value());
  struct stat lock {};
  ASSERT_EQ(::lstat(lockFile.c_str(), &lock), 0);
  EXPECT_EQ(lock.st_mode & 0777, 0600u);
  EXPECT_EQ(lock.st_size, 0);
}

TEST_F(ArtifactDiskBudgetLimits, RefusesALockFileThatIsALink) {
  const auto target = directory.path() / "planted";
  ::close(::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  std::filesystem::create_symlink(target, root / "artifact-budget.lock");
  EXPECT_EQ(write(scanFolder / "page-0001.png", 1), refusedWith(BudgetCase::accountingUnavailable));
}

}  // namespace
}  // namespace wayfern
