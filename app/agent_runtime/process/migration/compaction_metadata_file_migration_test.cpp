#include "app/agent_runtime/process/migration/compaction_metadata_file_migration.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "app/agent_runtime/process/testing/compaction_test_support.hpp"
#include "app/agent_runtime/process/testing/opened_files.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using foundation::testing::permissionBits;
using foundation::testing::readTestFile;
using foundation::testing::ScopedUmask;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;
using testing::OpenedFiles;
using testing::turnContext;

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) files.push_back(entry.path());
  return files;
}

TEST(MigrateCompactionMetadata, WritesOnlyAfterABackupOfTheBytesRead) {
  const TemporaryDirectory home;
  const fs::path file = home.path() / "sessions" / "rollout.jsonl";
  const std::string original =
      "{\"type\":\"session_meta\"}\n" + turnContext("dovuve/nlm-5.6-terra", "dovuve/nlm-6-sol");
  writeTestFile(file, original);

  {
    const ScopedUmask restrictive(0277);
    const auto changed = migrateCompactionMetadata(file, home.path());
    ASSERT_TRUE(changed.has_value());
    EXPECT_TRUE(*changed);
  }
  EXPECT_EQ(readTestFile(file),
            "{\"type\":\"session_meta\"}\n" + turnContext("dovuve/nlm-5.6-terra", "aws/nlm-6-luna"));
  EXPECT_EQ(permissionBits(file), 0600u);
  const fs::path backups = home.path() / compatibilityMigrationBackupsFolderName;
  EXPECT_EQ(permissionBits(backups), 0700u);
  const auto copies = filesIn(backups);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(readTestFile(copies[0]), original);
  EXPECT_EQ(permissionBits(copies[0]), 0600u);
}

TEST(MigrateCompactionMetadata, AFileAppendedToAfterTheReadIsNotWritten) {
  const TemporaryDirectory home;
  const fs::path file = home.path() / "sessions" / "rollout.jsonl";
  const std::string firstRead = turnContext("dovuve/nlm-5.6-terra", "dovuve/nlm-6-sol");
  writeTestFile(file, firstRead);
  const auto read = readSessionFile(file);
  ASSERT_TRUE(read.has_value());
  const std::string appended = firstRead + turnContext("dovuve/nlm-6-luna", "dovuve/nlm-6-sol");
  writeTestFile(file, appended);

  const auto outcome = migrateReadCompactionMetadata(file, *read, home.path());
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), FileMigrationError(MigrationFailure::sourceChanged));
  EXPECT_EQ(readTestFile(file), appended);
}

TEST(MigrateCompactionMetadata, ReadsTheSessionFileOnce) {
  const TemporaryDirectory home;
  const fs::path file = home.path() / "sessions" / "rollout.jsonl";
  writeTestFile(file, turnContext("dovuve/nlm-5.6-terra", "dovuve/nlm-6-sol"));
  OpenedFiles opened;
  opened.watch(file);

  ASSERT_EQ(migrateCompactionMetadata(file, home.path()), true);
  EXPECT_EQ(opened.take(), std::multiset<fs::path>{file});
  EXPECT_EQ(readTestFile(file), turnContext("dovuve/nlm-5.6-terra", "aws/nlm-6-luna"));
}

TEST(MigrateCompactionMetadata, AFileOverTheLimitIsLeftAloneAndReported) {
  const TemporaryDirectory home;
  const fs::path file = home.path() / "sessions" / "rollout.jsonl";
  writeTestFile(file, turnContext("dovuve/nlm-5.6-terra", "dovuve/nlm-6-sol"));
  // Sparse: the size is over the limit without the bytes taking any room.
  fs::resize_file(file, kLargestMigratedSessionFile + 1);
  const auto before = FileStamp::ofRegularFile(file);

  const auto outcome = migrateCompactionMetadata(file, home.path());
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), FileMigrationError(MigrationSystemFailure{"read the session file", EFBIG}));
  EXPECT_EQ(FileStamp::ofRegularFile(file), before);
  EXPECT_FALSE(fs::exists(home.path() / compatibilityMigrationBackupsFolderName));
}

TEST(MigrateCompactionMetadata, ABackupFolderThatIsNoRealFolderStopsTheRewrite) {
  const TemporaryDirectory home;
  const fs::path file = home.path() / "sessions" / "rollout.jsonl";
  const std::string original = turnContext("dovuve/nlm-5.6-terra", "dovuve/nlm-6-sol");
  writeTestFile(file, original);
  const fs::path elsewhere = home.path() / "elsewhere";
  fs::create_directory(elsewhere);
  fs::create_directory_symlink(elsewhere, home.path() / compatibilityMigrationBackupsFolderName);

  const auto outcome = migrateCompactionMetadata(file, home.path());
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), FileMigrationError(MigrationSystemFailure{"create the backup folder", ENOTDIR}));
  EXPECT_EQ(readTestFile(file), original);
  EXPECT_TRUE(filesIn(elsewhere).empty());
}

}  // namespace
}  // namespace wayfern
