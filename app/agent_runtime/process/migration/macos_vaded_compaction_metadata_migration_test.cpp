#include "app/agent_runtime/process/migration/macos_vaded_compaction_metadata_migration.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/agent_runtime/process/migration/compaction_metadata_file_migration.hpp"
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

const std::string kMeta = "{\"type\":\"session_meta\",\"payload\":{\"id\":\"1\"}}\n";
const std::string kMessage = "{\"type\":\"response_item\",\"payload\":{\"text\":\"hello\"}}\n";
// A line whose hash gets rewritten, as it is before and after.
const std::string kOld = turnContext("dovuve/nlm-5.6-terra", "dovuve/nlm-6-sol");
const std::string kNew = turnContext("dovuve/nlm-5.6-terra", "aws/nlm-6-luna");

void appendTo(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<fs::path> backupsIn(const fs::path& home) {
  std::vector<fs::path> files;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(home / compatibilityMigrationBackupsFolderName, ignored)) {
    files.push_back(entry.path());
  }
  return files;
}

std::map<std::string, std::string> backupContentsByOriginalName(const fs::path& home) {
  static const std::regex name("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}-(.+)");
  std::map<std::string, std::string> contents;
  for (const auto& backup : backupsIn(home)) {
    std::smatch match;
    const std::string fileName = backup.filename().string();
    EXPECT_TRUE(std::regex_match(fileName, match, name)) << fileName;
    EXPECT_EQ(permissionBits(backup), 0600u) << fileName;
    contents[match[1]] = readTestFile(backup);
  }
  return contents;
}

std::set<fs::path> inspectedFiles(const MacOSVadedCompactionMetadataMigration& migration) {
  std::set<fs::path> files;
  for (const auto& [file, stamp] : migration.inspected()) files.insert(file);
  return files;
}

TEST(MacOSVadedCompactionMetadataMigration, RewritesSessionFilesInBothFoldersAtAnyDepthAfterBackingThemUp) {
  const TemporaryDirectory home;
  const fs::path& root = home.path();
  const fs::path deep = root / "sessions" / "2026" / "12" / "16" / "rollout-a.jsonl";
  const fs::path archived = root / "archived_sessions" / "2026" / "01" / "rollout-b.jsonl";
  const fs::path plain = root / "sessions" / "rollout-plain.jsonl";
  // The second rewrite lengthens its hash, the first shortens its own: everything after them moves.
  const std::string deepOriginal = kMeta + kOld + kMessage + turnContext("aws/nlm-6-luna", "aws/nlm-6-sol") + kMessage;
  const std::string deepRewritten =
      kMeta + kNew + kMessage + turnContext("aws/nlm-6-luna", "aws/nlm-6-luna") + kMessage;
  const std::string archivedOriginal = kOld + turnContext("nlm-5.6-luna", "nlm-6-sol");
  const std::string plainOriginal = kMeta + kMessage;
  writeTestFile(deep, deepOriginal);
  writeTestFile(archived, archivedOriginal);
  writeTestFile(plain, plainOriginal);
  ::chmod(deep.c_str(), 0644);

  // Not session files: left exactly as they are.
  const std::map<fs::path, std::string> untouched = {
      {root / "sessions" / "ROLLOUT-UPPER.JSONL", kOld},
      {root / "sessions" / "rollout.jsonl.bak", kOld},
      {root / "other" / "rollout-c.jsonl", kOld},
      {root / "rollout-d.jsonl", kOld},
      {root / "linked" / "target.jsonl", kOld},
      {root / "linked-folder" / "rollout-e.jsonl", kOld},
  };
  for (const auto& [file, content] : untouched) writeTestFile(file, content);
  fs::create_symlink(root / "linked" / "target.jsonl", root / "sessions" / "link.jsonl");
  fs::create_directory_symlink(root / "linked-folder", root / "archived_sessions" / "folder-link");

  MacOSVadedCompactionMetadataMigration migration(root);
  {
    const ScopedUmask restrictive(0277);
    migration.run();
  }

  EXPECT_EQ(readTestFile(deep), deepRewritten);
  EXPECT_EQ(readTestFile(archived), kNew + turnContext("nlm-5.6-luna", "nlm-6-luna"));
  EXPECT_EQ(readTestFile(plain), plainOriginal);
  EXPECT_EQ(permissionBits(deep), 0600u);
  for (const auto& [file, content] : untouched) EXPECT_EQ(readTestFile(file), content) << file;
  EXPECT_TRUE(fs::is_symlink(root / "sessions" / "link.jsonl"));
  EXPECT_TRUE(fs::is_symlink(root / "archived_sessions" / "folder-link"));

  EXPECT_EQ(permissionBits(root / compatibilityMigrationBackupsFolderName), 0700u);
  const std::map<std::string, std::string> expectedBackups = {
      {"rollout-a.jsonl", deepOriginal},
      {"rollout-b.jsonl", archivedOriginal},
  };
  EXPECT_EQ(backupContentsByOriginalName(root), expectedBackups);
  EXPECT_EQ(inspectedFiles(migration), (std::set<fs::path>{deep, archived, plain}));
  EXPECT_EQ(migration.inspected().at(deep), FileStamp::ofRegularFile(deep));
}

TEST(MacOSVadedCompactionMetadataMigration, ALaterRunReadsOnlyFilesThatChangedOrWereLeft) {
  const TemporaryDirectory home;
  const fs::path& root = home.path();
  const fs::path rewritten = root / "sessions" / "rollout-rewritten.jsonl";
  const fs::path plain = root / "sessions" / "rollout-plain.jsonl";
  const fs::path invalid = root / "archived_sessions" / "rollout-invalid.jsonl";
  writeTestFile(rewritten, kMeta + kOld);
  writeTestFile(plain, kMeta + kMessage);
  // The hash to rewrite shows up twice in the text: the whole file is left, its good line too.
  const std::string invalidOriginal =
      kOld + R"({"type":"turn_context","payload":{"model":"dovuve/nlm-5.6-terra","comp_hash":"corvane:)" +
      std::string(currentCompactionCompatibilityVersion) + R"(:dovuve/nlm-6-sol"},"note":{"comp_hash":"corvane:)" +
      std::string(currentCompactionCompatibilityVersion) + ":dovuve/nlm-6-sol\"}}\n";
  writeTestFile(invalid, invalidOriginal);

  MacOSVadedCompactionMetadataMigration migration(root);
  OpenedFiles opened;
  opened.watch(plain);
  opened.watch(invalid);
  migration.run();
  EXPECT_EQ(opened.take(), (std::multiset<fs::path>{plain, invalid}));
  EXPECT_EQ(readTestFile(rewritten), kMeta + kNew);
  EXPECT_EQ(readTestFile(invalid), invalidOriginal);
  EXPECT_EQ(backupContentsByOriginalName(root).count("rollout-invalid.jsonl"), 0u);
  EXPECT_EQ(inspectedFiles(migration), (std::set<fs::path>{rewritten, plain}));

  // The rewrite put a new file in place; watch that one.
  opened.watch(rewritten);
  opened.take();  // the test's own reads
  migration.run();
  EXPECT_EQ(opened.take(), (std::multiset<fs::path>{invalid}));
  EXPECT_EQ(readTestFile(invalid), invalidOriginal);
  EXPECT_EQ(backupsIn(root).size(), 1u);

  appendTo(plain, kMessage);
  fs::remove(rewritten);
  opened.take();  // the test's own reads and writes
  migration.run();
  EXPECT_EQ(opened.take(), (std::multiset<fs::path>{plain, invalid}));
  EXPECT_EQ(inspectedFiles(migration), (std::set<fs::path>{plain}));
}

TEST(MacOSVadedCompactionMetadataMigration, AFileLeftAfterASystemErrorIsRewrittenByALaterRun) {
  const TemporaryDirectory home;
  const fs::path file = home.path() / "sessions" / "rollout.jsonl";
  writeTestFile(file, kOld);
  // A file where the backup folder belongs: no backup, so no rewrite.
  const fs::path blocker = home.path() / compatibilityMigrationBackupsFolderName;
  writeTestFile(blocker, "");

  MacOSVadedCompactionMetadataMigration migration(home.path());
  migration.run();
  EXPECT_EQ(readTestFile(file), kOld);
  EXPECT_TRUE(migration.inspected().empty());

  fs::remove(blocker);
  migration.run();
  EXPECT_EQ(readTestFile(file), kNew);
  EXPECT_EQ(backupContentsByOriginalName(home.path()), (std::map<std::string, std::string>{{"rollout.jsonl", kOld}}));
}

TEST(MacOSVadedCompactionMetadataMigration, AHomeWithoutSessionFoldersHasNothingToDo) {
  const TemporaryDirectory home;
  MacOSVadedCompactionMetadataMigration migration(home.path() / "missing");
  migration.run();
  EXPECT_TRUE(migration.inspected().empty());
  EXPECT_FALSE(fs::exists(home.path() / "missing"));
}

}  // namespace
}  // namespace wayfern
