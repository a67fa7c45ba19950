#include "stand_ins/app_server/working_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"

namespace stand_in {
namespace {

using foundation::testing::kWaitLimit;
using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeTestFile;

const FolderEdit kEdit{"notes.md", {"# Notes", ""}, {"- one more"}, "outside"};

// Runs git on `folder` as a person would: what it printed and its exit status.
std::pair<std::string, int> git(const std::filesystem::path& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"-C", folder.string()});
  auto child = platform::ChildProcess::spawn("/usr/bin/git", arguments, {"PATH=/usr/bin:/bin", "HOME=/nonexistent"});
  if (!child) throw std::runtime_error(child.error().describe());
  child->closeStandardInput();
  foundation::testing::PipeReader error(child->standardError());
  const std::string printed = error.readToEnd().value_or("");
  const auto ended = child->waitForExit(kWaitLimit);
  return {printed, ended && *ended ? (*ended)->status : -1};
}

// The patch the application makes of a reported change, reverse-applied by git: the file as it was before.
void undoWithGit(const std::filesystem::path& folder, const foundation::Json& change) {
  const std::string path = *change.findString("path");
  const std::string kind = *change.find("kind")->findString("type");
  const std::string& diff = *change.findString("diff");
  std::string patch = "diff --git a/" + path + " b/" + path + "\n";
  if (kind == "add") {
    // A new file is reported with its whole content, which the patch adds line by line.
    patch += "new file mode 100644\n--- /dev/null\n+++ b/" + path + "\n@@ -0,0 +1," +
             std::to_string(std::ranges::count(diff, '\n')) + " @@\n";
    for (std::size_t start = 0; start < diff.size(); start = diff.find('\n', start) + 1) {
      patch += "+" + diff.substr(start, diff.find('\n', start) - start + 1);
    }
  } else {
    patch += "--- a/" + path + "\n+++ b/" + path + "\n" + diff;
  }
  writeTestFile(folder / "turn.patch", patch);
  const auto [printed, status] = git(folder, {"apply", "-R", "--include=" + path, "turn.patch"});
  ASSERT_EQ(status, 0) << printed << patch;
  std::filesystem::remove(folder / "turn.patch");
}

TEST(WorkingFolder, AGitWorkingTreeIsFoundFromAnyFolderInsideIt) {
  TemporaryDirectory folder;
  std::filesystem::create_directories(folder.path() / "src" / "deep");
  EXPECT_FALSE(inGitWorkingTree(folder.path() / "src" / "deep"));
  ASSERT_EQ(git(folder.path(), {"init", "--quiet"}).second, 0);
  EXPECT_TRUE(inGitWorkingTree(folder.path() / "src" / "deep"));
  EXPECT_TRUE(inGitWorkingTree(folder.path()));
  EXPECT_FALSE(inGitWorkingTree("src")) << "a relative folder names no working tree";
}

TEST(WorkingFolder, EachEditReportsAChangeThatGitTurnsBackIntoTheFileBefore) {
  TemporaryDirectory folder;
  const auto file = folder.path() / "notes.md";
  const struct {
    std::optional<std::string> before;  // none: no file yet
    std::string after;
    std::string kind;
  } cases[] = {
      {std::nullopt, "# Notes\n\n- one more\n", "add"},
      {"# Notes\n\n- one more\n", "# Notes\n\n- one more\n- one more\n", "update"},
      {"a line a person wrote without a line feed", "a line a person wrote without a line feed\n- one more\n", "update"},
      {"", "- one more\n", "update"},
  };
  for (const auto& [before, after, kind] : cases) {
    std::filesystem::remove(file);
    if (before) writeTestFile(file, *before);
    const auto change = applyFolderEdit(folder.path(), kEdit);
    ASSERT_TRUE(change) << change.error();
    EXPECT_EQ(*change->find("kind")->findString("type"), kind);
    EXPECT_EQ(*change->findString("path"), "notes.md");
    EXPECT_EQ(readTestFile(file), after);
    undoWithGit(folder.path(), *change);
    EXPECT_EQ(std::filesystem::exists(file), before.has_value()) << after;
    if (before) {
      EXPECT_EQ(readTestFile(file), *before);
    }
  }
}

TEST(WorkingFolder, AnEditKeepsTheFilesPermissionsAndRefusesASymbolicLink) {
  TemporaryDirectory folder;
  TemporaryDirectory elsewhere;
  const auto file = folder.path() / "notes.md";
  writeTestFile(file, "x\n");
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  ASSERT_TRUE(applyFolderEdit(folder.path(), kEdit));
  EXPECT_EQ(std::filesystem::status(file).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);

  std::filesystem::remove(file);
  writeTestFile(elsewhere.path() / "target.md", "kept\n");
  std::filesystem::create_symlink(elsewhere.path() / "target.md", file);
  EXPECT_FALSE(applyFolderEdit(folder.path(), kEdit));
  EXPECT_EQ(readTestFile(elsewhere.path() / "target.md"), "kept\n");
  EXPECT_TRUE(std::filesystem::is_symlink(file));
}

TEST(WorkingFolder, AListingNamesTheEntriesInOrderUpToItsLimitOrSaysWhyItCannot) {
  TemporaryDirectory folder;
  for (int index = 0; index < 205; ++index) {
    char name[8];
    std::snprintf(name, sizeof name, "f%03d", index);
    writeTestFile(folder.path() / name, "");
  }
  const FolderListing listing = listFolder(folder.path());
  EXPECT_EQ(listing.exitCode, 0);
  EXPECT_TRUE(listing.output.starts_with("f000\nf001\n")) << listing.output;
  EXPECT_TRUE(listing.output.ends_with("f199\n… and 5 more\n")) << listing.output;

  const FolderListing missing = listFolder(folder.path() / "gone");
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_TRUE(missing.output.starts_with("ls: cannot open directory '" + (folder.path() / "gone").string() + "': "))
      << missing.output;
}

}  // namespace
}  // namespace stand_in
