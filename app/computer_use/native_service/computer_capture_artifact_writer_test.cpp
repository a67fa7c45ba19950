#include "app/computer_use/native_service/computer_capture_artifact_writer.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include <boost/asio/io_context.hpp>

#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

using CaptureCase = ComputerCaptureFailure::Case;

ComputerCapturedWindow capturedArtifactWindow(std::uint32_t windowID, std::size_t bytes,
                                              ComputerCaptureImageFormat format = ComputerCaptureImageFormat::png) {
  ComputerCapturedWindow window;
  window.windowID = windowID;
  window.pngData.assign(bytes, static_cast<std::uint8_t>(windowID));
  window.imageFormat = format;
  return window;
}

// Admits through the real budget, except the call numbered `failingCall`, which the budget refuses.
class RefusingOnceDiskBudget final : public ComputerArtifactDiskBudgeting {
 public:
  RefusingOnceDiskBudget(ComputerArtifactDiskBudgeting& budget, int failingCall) : budget_(budget), failingCall_(failingCall) {}
  std::expected<void, ComputerArtifactDiskBudgetFailure> admit(std::span<const std::uint8_t> bytes,
                                                               const std::filesystem::path& file) override {
    if (++calls_ == failingCall_) return std::unexpected(ComputerArtifactDiskBudgetFailure{ComputerArtifactDiskBudgetFailure::Case::busy});
    return budget_.admit(bytes, file);
  }
  std::expected<void, ComputerArtifactDiskBudgetFailure> whileLocked(const std::function<void()>& work) override {
    return budget_.whileLocked(work);
  }

 private:
  ComputerArtifactDiskBudgeting& budget_;
  int failingCall_;
  int calls_ = 0;
};

class CaptureArtifactWriting : public ::testing::Test {
 protected:
  CaptureArtifactWriting() {
    ::chmod(directory.path().c_str(), 0700);
    std::filesystem::create_directory(artifactRoot);
    ::chmod(artifactRoot.c_str(), 0700);
  }

  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    auto result = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation));
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      io.restart();
      io.poll();
    }
    return result.get();
  }

  ComputerCaptureArtifactWriter writer(ComputerArtifactDiskBudgeting& guard,
                                       ComputerCaptureArtifactWriter::FolderRemoval removal = ComputerCaptureArtifactWriter::removeArtifactFolder) {
    return ComputerCaptureArtifactWriter(clock, blocking, guard, captureRoot, std::move(removal));
  }

  std::size_t folderCount() const {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(captureRoot)) count += entry.is_directory();
    return count;
  }

  foundation::testing::TemporaryDirectory directory;
  std::filesystem::path artifactRoot = directory.path() / "Computer";
  std::filesystem::path captureRoot = artifactRoot / "Captures";
  boost::asio::io_context io;
  foundation::VirtualClock clock;
  foundation::BlockingExecutor blocking{1};
  ComputerArtifactFolderDiskBudget budget{artifactRoot};
};


ComputerCaptureExecution singleWindowCapture(std::size_t bytes) {
  ComputerCaptureExecution execution;
  execution.target = capturedArtifactWindow(1, bytes);
  return execution;
}

void expectPrivateEntry(const std::filesystem::path& path, mode_t mode) {
  struct stat status {};
  ASSERT_EQ(::lstat(path.c_str(), &status), 0) << path;
  EXPECT_EQ(status.st_mode & 07777, mode) << path;
  EXPECT_EQ(status.st_uid, ::geteuid()) << path;
}

TEST_F(CaptureArtifactWriting, WritesOnePrivateFolderWithAFilePerWindow) {
  auto artifacts = writer(budget);
  ComputerCaptureExecution execution;
  execution.target = capturedArtifactWindow(4711, 10);
  execution.relatedWindows = {capturedArtifactWindow(12, 20, ComputerCaptureImageFormat::jpeg), capturedArtifactWindow(13, 30)};
  const auto written = run(artifacts.write(execution));
  ASSERT_TRUE(written.has_value()) << written.error().code();
  EXPECT_EQ(written->execution, execution);
  ASSERT_EQ(written->imagePaths.size(), 3u);
  const std::filesystem::path target = written->imagePaths.at(4711);
  EXPECT_EQ(target.filename(), "window-4711.png");
  EXPECT_EQ(std::filesystem::path(written->imagePaths.at(12)).filename(), "window-12.jpg");
  const auto folder = target.parent_path();
  EXPECT_EQ(folder.parent_path(), captureRoot);
  const auto name = folder.filename().string();
  EXPECT_EQ(name.size(), 36u);
  EXPECT_EQ(name, foundation::Uuid::parse(name)->lowercaseText());
  expectPrivateEntry(captureRoot, 0700);
  expectPrivateEntry(folder, 0700);
  for (const auto& [windowID, path] : written->imagePaths) {
    expectPrivateEntry(path, 0600);
    const auto contents = foundation::readRegularFile(path, 1024);
    ASSERT_TRUE(contents.has_value());
    const auto& window = windowID == 4711 ? execution.target : execution.relatedWindows[windowID == 12 ? 0 : 1];
    EXPECT_EQ(std::vector<std::uint8_t>(contents->bytes.begin(), contents->bytes.end()), window.pngData);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 3);
}

TEST_F(CaptureArtifactWriting, AFailedWindowRemovesTheWholeFolderAndNothingIsRemembered) {
  RefusingOnceDiskBudget refusingThird(budget, 3);
  auto artifacts = writer(refusingThird);
  ComputerCaptureExecution execution;
  execution.target = capturedArtifactWindow(1, 10);
  execution.relatedWindows = {capturedArtifactWindow(2, 10), capturedArtifactWindow(3, 10)};
  EXPECT_EQ(run(artifacts.write(execution)).error(), ComputerCaptureFailure::of(CaptureCase::artifactBudgetBusy));
  EXPECT_EQ(folderCount(), 0u);
  EXPECT_EQ(artifacts.rememberedArtifactCount(), 0u);

  // When that folder cannot be removed either, the cleanup failure is what the caller hears.
  RefusingOnceDiskBudget refusingFirst(budget, 1);
  auto stuck = writer(refusingFirst, [](const std::filesystem::path&) { return std::make_error_code(std::errc::device_or_resource_busy); });
  EXPECT_EQ(run(stuck.write(execution)).error(), ComputerCaptureFailure::of(CaptureCase::artifactCleanupFailed));
}

TEST_F(CaptureArtifactWriting, RefusesPastTheCountAndSizeLimitsUntilArtifactsExpire) {
  auto artifacts = writer(budget);
  for (int index = 0; index < 128; ++index) ASSERT_TRUE(run(artifacts.write(singleWindowCapture(1))).has_value());
  EXPECT_EQ(run(artifacts.write(singleWindowCapture(1))).error(),
            ComputerCaptureFailure::of(CaptureCase::captureArtifactCapacityExceeded));
  clock.advance(std::chrono::seconds(300));  // an artifact expiring exactly now is pruned
  ASSERT_TRUE(run(artifacts.write(singleWindowCapture(1))).has_value());
  EXPECT_EQ(folderCount(), 1u);
  EXPECT_EQ(artifacts.rememberedArtifactCount(), 1u);

  const auto tooLarge = run(artifacts.write(singleWindowCapture(67'108'865)));
  EXPECT_EQ(tooLarge.error(), ComputerCaptureFailure::of(CaptureCase::captureArtifactByteLimitExceeded, 0, 67'108'865));
  EXPECT_EQ(tooLarge.error().jsonValue(), foundation::Json(foundation::JsonObject{{"bytes", 67'108'865}, {"error", "captureArtifactByteLimitExceeded"}}));
}

TEST_F(CaptureArtifactWriting, TheFirstCaptureOfTheLargestSizePassesAndTheTotalIsBounded) {
  auto artifacts = writer(budget);
  ASSERT_TRUE(run(artifacts.write(singleWindowCapture(67'108'864))).has_value());
  ASSERT_TRUE(run(artifacts.write(singleWindowCapture(67'108'864))).has_value());
  ASSERT_TRUE(run(artifacts.write(singleWindowCapture(67'108'864))).has_value());
  ASSERT_TRUE(run(artifacts.write(singleWindowCapture(67'108'864))).has_value());
  EXPECT_EQ(run(artifacts.write(singleWindowCapture(1))).error(),
            ComputerCaptureFailure::of(CaptureCase::captureArtifactCapacityExceeded));
}

TEST_F(CaptureArtifactWriting, AnExpiredFolderThatCannotBeRemovedRefusesWritesUntilItGoes) {
  std::set<std::filesystem::path> stuckFolders;
  auto artifacts = writer(budget, [&](const std::filesystem::path& folder) {
    if (stuckFolders.contains(folder)) return std::make_error_code(std::errc::device_or_resource_busy);
    return ComputerCaptureArtifactWriter::removeArtifactFolder(folder);
  });
  const auto first = run(artifacts.write(singleWindowCapture(5)));
  const auto second = run(artifacts.write(singleWindowCapture(5)));
  ASSERT_TRUE(first.has_value() && second.has_value());
  const auto removable = std::filesystem::path(first->imagePaths.at(1)).parent_path();
  const auto stuck = std::filesystem::path(second->imagePaths.at(1)).parent_path();
  stuckFolders.insert(stuck);
  clock.advance(std::chrono::seconds(300));

  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(run(artifacts.write(singleWindowCapture(5))).error(),
              ComputerCaptureFailure::of(CaptureCase::artifactCleanupFailed));
    EXPECT_EQ(artifacts.rememberedArtifactCount(), 2u) << "both stay listed, the removed one too";
    EXPECT_EQ(folderCount(), 1u) << "nothing new was written";
  }
  EXPECT_FALSE(std::filesystem::exists(removable));
  EXPECT_TRUE(std::filesystem::exists(stuck));

  stuckFolders.clear();
  ASSERT_TRUE(run(artifacts.write(singleWindowCapture(5))).has_value());
  EXPECT_FALSE(std::filesystem::exists(stuck));
  EXPECT_EQ(artifacts.rememberedArtifactCount(), 1u);
  EXPECT_EQ(folderCount(), 1u);
}

TEST_F(CaptureArtifactWriting, SweepsStaleFoldersAtStartUpAndItsOwnAtShutDown) {
  std::filesystem::create_directories(captureRoot / "stale");
  std::filesystem::create_directories(captureRoot / "recent");
  ::chmod(captureRoot.c_str(), 0700);
  std::filesystem::last_write_time(captureRoot / "stale",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::seconds(301));
  auto artifacts = writer(budget);
  EXPECT_TRUE(run(artifacts.sweepStaleCaptures()).empty());
  EXPECT_FALSE(std::filesystem::exists(captureRoot / "stale"));
  EXPECT_TRUE(std::filesystem::exists(captureRoot / "recent"));

  ASSERT_TRUE(run(artifacts.write(singleWindowCapture(5))).has_value());
  ASSERT_TRUE(run(artifacts.write(singleWindowCapture(5))).has_value());
  EXPECT_EQ(folderCount(), 3u);
  EXPECT_TRUE(run(artifacts.removeWrittenFolders()).empty());
  EXPECT_EQ(folderCount(), 1u);  // only the folder this writer did not write
  EXPECT_EQ(artifacts.rememberedArtifactCount(), 0u);
}

TEST_F(CaptureArtifactWriting, RefusesACaptureRootThatIsNotPrivate) {
  std::filesystem::create_directories(captureRoot);
  ::chmod(captureRoot.c_str(), 0755);
  auto artifacts = writer(budget);
  EXPECT_EQ(run(artifacts.write(singleWindowCapture(5))).error(),
            ComputerCaptureFailure::of(CaptureCase::artifactDirectoryUnavailable));
}

class ArtifactDiskBudget : public CaptureArtifactWriting {
 protected:
  ArtifactDiskBudget() { std::filesystem::create_directories(captureRoot / "folder"); }
  std::expected<void, ComputerArtifactDiskBudgetFailure> admit(const std::filesystem::path& file, std::size_t bytes = 10) {
    const std::vector<std::uint8_t> content(bytes, 7);
    return budget.admit(content, file);
  }
  static std::unexpected<ComputerArtifactDiskBudgetFailure> refused(ComputerArtifactDiskBudgetFailure::Case kind) {
    return std::unexpected(ComputerArtifactDiskBudgetFailure{kind});
  }
};

TEST_F(ArtifactDiskBudget, AdmitsOnlyFilesInsideAnArtefactFolderOfACategory) {
  using Case = ComputerArtifactDiskBudgetFailure::Case;
  std::filesystem::create_directories(artifactRoot / "Other" / "folder");
  std::filesystem::create_directories(artifactRoot / "captures" / "folder");
  EXPECT_EQ(admit(captureRoot / "file"), refused(Case::accountingUnavailable));
  EXPECT_EQ(admit(artifactRoot / "Other" / "folder" / "file"), refused(Case::accountingUnavailable));
  EXPECT_EQ(admit(artifactRoot / "captures" / "folder" / "file"), refused(Case::accountingUnavailable));
  EXPECT_EQ(admit(directory.path() / "elsewhere" / "a" / "b"), refused(Case::accountingUnavailable));
  EXPECT_EQ(admit(captureRoot / "missing" / "file"), refused(Case::accountingUnavailable));
  ASSERT_TRUE(admit(captureRoot / "folder" / "file").has_value());
  expectPrivateEntry(captureRoot / "folder" / "file", 0600);
  expectPrivateEntry(artifactRoot / "artifact-budget.lock", 0600);
}

TEST_F(ArtifactDiskBudget, RefusesWhileAnotherWriterHoldsTheLock) {
  const int held = ::open((artifactRoot / "artifact-budget.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(admit(captureRoot / "folder" / "file"), refused(ComputerArtifactDiskBudgetFailure::Case::busy));
  ::close(held);
  EXPECT_TRUE(admit(captureRoot / "folder" / "file").has_value());
}

TEST_F(ArtifactDiskBudget, CountsTheFolderUpToItsLimitAndRefusesLinks) {
  using Case = ComputerArtifactDiskBudgetFailure::Case;
  // A sparse file takes its size in the count, not on the disk.
  const auto large = captureRoot / "folder" / "large";
  const int descriptor = ::open(large.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::ftruncate(descriptor, 268'435'456 - 10), 0);
  ::close(descriptor);
  const auto ten = admit(captureRoot / "folder" / "ten", 10);
  ASSERT_TRUE(ten.has_value()) << foundation::caseName(ten.error().kind);
  EXPECT_EQ(admit(captureRoot / "folder" / "one more", 1), refused(Case::capacityExceeded));
  EXPECT_EQ(admit(captureRoot / "folder" / "ten", 10), refused(Case::capacityExceeded));  // the old file still counts
  std::filesystem::create_symlink("/etc/hostname", captureRoot / "folder" / "link");
  EXPECT_EQ(admit(captureRoot / "folder" / "ten", 1), refused(Case::accountingUnavailable));
}

}  // namespace
}  // namespace wayfern
