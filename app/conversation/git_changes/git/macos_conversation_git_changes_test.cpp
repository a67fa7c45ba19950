#include "app/conversation/git_changes/git/macos_conversation_git_changes.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "app/conversation/git_changes/git/testing/git_test_repository.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace wayfern {
namespace {

using ChangesKind = ConversationGitChangeFailureKind;
using Changes = MacOSConversationGitChanges;
using Presentation = Changes::Result<ConversationGitChangePresentation>;

ConversationRuntimeFileChange fileChange(std::string path, std::string type, std::string diff,
                                         std::optional<std::string> movePath = std::nullopt) {
  return {std::move(path), {std::move(type), std::move(movePath)}, std::move(diff)};
}

boost::asio::awaitable<bool> answer(bool value) { co_return value; }

class MacOSConversationGitChangesTest : public ::testing::Test {
 protected:
  MacOSConversationGitChangesTest() : changes_(std::make_shared<Changes>(clock_, blocking_, temporary_.path())) {}

  Presentation prepare(const Changes::History& history, const std::string& key = "thread:turn:group") {
    return testing::runToEnd(io_, changes_->prepare(key, repository_.root().string(), history));
  }
  Presentation apply(const std::string& token, bool allowed = true, const std::string& key = "thread:turn:group") {
    return testing::runToEnd(io_, changes_->apply(key, token, [allowed] { return answer(allowed); }));
  }
  bool scratchLeftBehind() const {
    const auto actions = temporary_.path() / "Corvane Talvo" / "Git Actions";
    return std::filesystem::exists(actions) && !std::filesystem::is_empty(actions);
  }

  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_;
  foundation::testing::TemporaryDirectory temporary_;
  testing::GitTestRepository repository_;
  std::shared_ptr<Changes> changes_;
};

TEST_F(MacOSConversationGitChangesTest, UndoAndReapplyAnUpdateByToken) {
  repository_.write("notes.txt", "one\ntwo\n");
  repository_.commitAll();
  repository_.write("notes.txt", "one\nTWO\n");
  const Changes::History history{{fileChange("notes.txt", "update", "@@ -1,2 +1,2 @@\n one\n-two\n+TWO\n")}};

  auto prepared = prepare(history);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().describe();
  EXPECT_EQ(prepared->direction, "undo");
  EXPECT_EQ(prepared->files, (std::vector<ConversationGitFileSummary>{
                                 {(repository_.root() / "notes.txt").string(), 1, 1}}));
  EXPECT_NE(prepared->diff.find("-two\n+TWO\n"), std::string::npos) << prepared->diff;
  EXPECT_EQ(repository_.read("notes.txt"), "one\nTWO\n");  // preparing never touches the repository
  auto again = prepare(history);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->token, prepared->token);

  auto undone = apply(prepared->token);
  ASSERT_TRUE(undone.has_value()) << undone.error().describe();
  EXPECT_EQ(undone->direction, "reapply");
  EXPECT_NE(undone->token, prepared->token);
  EXPECT_EQ(repository_.read("notes.txt"), "one\ntwo\n");
  auto stale = apply(prepared->token);
  ASSERT_FALSE(stale.has_value());
  EXPECT_TRUE(stale.error().is(ChangesKind::expiredPreparation));

  auto reapplied = apply(undone->token);
  ASSERT_TRUE(reapplied.has_value()) << reapplied.error().describe();
  EXPECT_EQ(reapplied->direction, "undo");
  EXPECT_EQ(repository_.read("notes.txt"), "one\nTWO\n");
  EXPECT_FALSE(scratchLeftBehind());
}

TEST_F(MacOSConversationGitChangesTest, UndoRemovesCreatedRestoresDeletedAndMovesBack) {
  repository_.write("gone.txt", "kept\nlines\n");
  repository_.write("src/old.txt", "moved\n");
  repository_.commitAll();
  std::filesystem::remove(repository_.root() / "gone.txt");
  std::filesystem::create_directories(repository_.root() / "dst");
  std::filesystem::rename(repository_.root() / "src/old.txt", repository_.root() / "dst/new.txt");
  repository_.write("created/file.txt", "fresh\n");
  const Changes::History history{
      {fileChange("created/file.txt", "add", "fresh\n"), fileChange("gone.txt", "delete", "kept\nlines\n")},
      {fileChange("src/old.txt", "update", "\n\nMoved to: dst/new.txt", "dst/new.txt")}};

  auto prepared = prepare(history);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().describe();
  EXPECT_EQ(prepared->files.size(), 4u);
  auto undone = apply(prepared->token);
  ASSERT_TRUE(undone.has_value()) << undone.error().describe();
  EXPECT_FALSE(repository_.exists("created/file.txt"));
  EXPECT_EQ(repository_.read("gone.txt"), "kept\nlines\n");
  EXPECT_EQ(repository_.read("src/old.txt"), "moved\n");
  EXPECT_FALSE(repository_.exists("dst/new.txt"));

  auto reapplied = apply(undone->token);
  ASSERT_TRUE(reapplied.has_value()) << reapplied.error().describe();
  EXPECT_EQ(repository_.read("created/file.txt"), "fresh\n");
  EXPECT_FALSE(repository_.exists("gone.txt"));
  EXPECT_EQ(repository_.read("dst/new.txt"), "moved\n");
}

TEST_F(MacOSConversationGitChangesTest, LaterListsAreTakenBackFirst) {
  repository_.write("a.txt", "1\n2\n3\n");
  repository_.commitAll();
  repository_.write("a.txt", "1\nB\nC\n");
  const Changes::History history{{fileChange("a.txt", "update", "@@ -1,3 +1,3 @@\n 1\n-2\n+B\n 3\n")},
                                 {fileChange("a.txt", "update", "@@ -1,3 +1,3 @@\n 1\n B\n-3\n+C\n")}};
  auto prepared = prepare(history);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().describe();
  ASSERT_TRUE(apply(prepared->token).has_value());
  EXPECT_EQ(repository_.read("a.txt"), "1\n2\n3\n");
}

// Lists that touch other files are taken back together; the order still holds where lists share a file,
// or where one list's file is another's folder (a file "d" made and removed, then a folder "d" in its
// place; a folder "e" first, then a file "e").
TEST_F(MacOSConversationGitChangesTest, ListsAreTakenBackInOrderWhereTheyShareAFileOrFolder) {
  repository_.write("a.txt", "1\n2\n");
  repository_.write("b.txt", "x\n");
  repository_.commitAll();
  repository_.write("a.txt", "ONE\nTWO\n");
  repository_.write("b.txt", "y\n");
  const Changes::History history{{fileChange("a.txt", "update", "@@ -1,2 +1,2 @@\n-1\n+ONE\n 2\n")},
                                 {fileChange("b.txt", "update", "@@ -1 +1 @@\n-x\n+y\n")},
                                 {fileChange("d", "add", "a file\n")},
                                 {fileChange("d", "delete", "a file\n")},
                                 {fileChange("d/inside.txt", "add", "in a folder\n")},
                                 {fileChange("d/inside.txt", "delete", "in a folder\n")},
                                 {fileChange("e/inside.txt", "add", "in a folder\n")},
                                 {fileChange("e/inside.txt", "delete", "in a folder\n")},
                                 {fileChange("e", "add", "a file\n")},
                                 {fileChange("e", "delete", "a file\n")},
                                 {fileChange("a.txt", "update", "@@ -1,2 +1,2 @@\n ONE\n-2\n+TWO\n")}};
  auto prepared = prepare(history);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().describe();
  const std::string root = repository_.root().string();
  EXPECT_EQ(prepared->files, (std::vector<ConversationGitFileSummary>{{root + "/a.txt", 2, 2}, {root + "/b.txt", 1, 1}}));
  auto undone = apply(prepared->token);
  ASSERT_TRUE(undone.has_value()) << undone.error().describe();
  EXPECT_EQ(repository_.read("a.txt"), "1\n2\n");
  EXPECT_EQ(repository_.read("b.txt"), "x\n");
  EXPECT_FALSE(repository_.exists("d"));
  EXPECT_FALSE(repository_.exists("e"));
}

TEST_F(MacOSConversationGitChangesTest, FilesEditedSincePreparingAreRefused) {
  repository_.write("a.txt", "new\n");
  const Changes::History history{{fileChange("a.txt", "add", "new\n")}};
  auto prepared = prepare(history);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().describe();
  repository_.write("a.txt", "edited by hand\n");
  auto reprepared = prepare(history);
  ASSERT_FALSE(reprepared.has_value());
  EXPECT_TRUE(reprepared.error().is(ChangesKind::filesChanged));
  auto applied = apply(prepared->token);
  ASSERT_FALSE(applied.has_value());
  EXPECT_TRUE(applied.error().is(ChangesKind::filesChanged));
  EXPECT_EQ(repository_.read("a.txt"), "edited by hand\n");

  // Other lists build a new preparation.
  auto rebuilt = prepare({{fileChange("a.txt", "add", "edited by hand\n")}});
  ASSERT_TRUE(rebuilt.has_value()) << rebuilt.error().describe();
  EXPECT_NE(rebuilt->token, prepared->token);
}

TEST_F(MacOSConversationGitChangesTest, ApplyingWaitsForPermissionAndRunsOneOperationAtATime) {
  repository_.write("a.txt", "new\n");
  auto prepared = prepare({{fileChange("a.txt", "add", "new\n")}});
  ASSERT_TRUE(prepared.has_value()) << prepared.error().describe();
  auto refused = apply(prepared->token, false);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().is(ChangesKind::filesChanged));
  EXPECT_TRUE(repository_.exists("a.txt"));

  io_.restart();
  auto first = boost::asio::co_spawn(io_, changes_->apply("thread:turn:group", prepared->token, [] { return answer(true); }),
                                     boost::asio::use_future);
  auto second = boost::asio::co_spawn(
      io_, changes_->apply("thread:turn:group", prepared->token, [] { return answer(true); }), boost::asio::use_future);
  auto secondResult = foundation::testing::waitOnIoContext(io_, std::move(second), std::chrono::seconds(120), "apply");
  auto firstResult = foundation::testing::waitOnIoContext(io_, std::move(first), std::chrono::seconds(120), "apply");
  ASSERT_TRUE(firstResult.has_value()) << firstResult.error().describe();
  ASSERT_FALSE(secondResult.has_value());
  EXPECT_TRUE(secondResult.error().is(ChangesKind::operationInProgress));
  EXPECT_FALSE(repository_.exists("a.txt"));
}

TEST_F(MacOSConversationGitChangesTest, RepositoryFilterProgramsNeverRunOnUndo) {
  const auto marker = repository_.base() / "filter-ran";
  repository_.write(".gitattributes", "*.txt filter=probe\n");
  repository_.write("a.txt", "one\n");
  repository_.commitAll();
  testing::runTestGit(repository_.root(), {"config", "filter.probe.clean", "touch " + marker.string() + "; cat"});
  testing::runTestGit(repository_.root(), {"config", "filter.probe.smudge", "touch " + marker.string() + "; cat"});
  testing::runTestGit(repository_.root(), {"config", "filter.probe.required", "true"});
  repository_.write("a.txt", "two\n");
  auto prepared = prepare({{fileChange("a.txt", "update", "@@ -1 +1 @@\n-one\n+two\n")}});
  ASSERT_TRUE(prepared.has_value()) << prepared.error().describe();
  auto undone = apply(prepared->token);
  ASSERT_TRUE(undone.has_value()) << undone.error().describe();
  EXPECT_EQ(repository_.read("a.txt"), "one\n");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// git takes a file with a NUL byte for binary: the held diff is a binary patch, without line counts.
TEST_F(MacOSConversationGitChangesTest, BinaryFilesAreUndoneAndReappliedByteForByte) {
  const std::string image("GIF89a\0\x01\x02\x7f pixels\n\0end", 22);
  const std::string archive("PK\x03\x04\0\0payload\n", 13);
  repository_.write("old.bin", archive);
  repository_.commitAll();
  std::filesystem::remove(repository_.root() / "old.bin");
  repository_.write("images/new.gif", image);
  auto prepared = prepare({{fileChange("images/new.gif", "add", image), fileChange("old.bin", "delete", archive)}});
  ASSERT_TRUE(prepared.has_value()) << prepared.error().describe();
  EXPECT_NE(prepared->diff.find("GIT binary patch"), std::string::npos) << prepared->diff;
  const std::string root = repository_.root().string();
  EXPECT_EQ(prepared->files, (std::vector<ConversationGitFileSummary>{{root + "/images/new.gif", std::nullopt, std::nullopt},
                                                                      {root + "/old.bin", std::nullopt, std::nullopt}}));

  auto undone = apply(prepared->token);
  ASSERT_TRUE(undone.has_value()) << undone.error().describe();
  EXPECT_FALSE(repository_.exists("images/new.gif"));
  EXPECT_EQ(repository_.read("old.bin"), archive);
  auto reapplied = apply(undone->token);
  ASSERT_TRUE(reapplied.has_value()) << reapplied.error().describe();
  EXPECT_EQ(repository_.read("images/new.gif"), image);
  EXPECT_FALSE(repository_.exists("old.bin"));
}

// A move with edits, between names git has to quote (a space, a quote, a tab, letters beyond ASCII).
TEST_F(MacOSConversationGitChangesTest, EditedMoveBetweenQuotedNamesIsUndoneAndReapplied) {
  const std::string source = "old dir/na\u00efve \"q\".txt";
  const std::string destination = "new\tdir/\u00e9t\u00e9.txt";
  repository_.write(source, "a\nb\nc\n");
  repository_.commitAll();
  std::filesystem::remove(repository_.root() / source);
  repository_.write(destination, "a\nB\nc\n");
  auto prepared = prepare({{fileChange(source, "update", "@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n\n\nMoved to: " + destination,
                                       destination)}});
  ASSERT_TRUE(prepared.has_value()) << prepared.error().describe();
  const std::string root = repository_.root().string();
  EXPECT_EQ(prepared->files, (std::vector<ConversationGitFileSummary>{{root + "/" + destination, 3, 0},
                                                                      {root + "/" + source, 0, 3}}));
  auto undone = apply(prepared->token);
  ASSERT_TRUE(undone.has_value()) << undone.error().describe();
  EXPECT_EQ(repository_.read(source), "a\nb\nc\n");
  EXPECT_FALSE(repository_.exists(destination));
  auto reapplied = apply(undone->token);
  ASSERT_TRUE(reapplied.has_value()) << reapplied.error().describe();
  EXPECT_EQ(repository_.read(destination), "a\nB\nc\n");
  EXPECT_FALSE(repository_.exists(source));
}

// The application quit after an undo: a new instance finds the working tree already at the earlier state
// and offers to re-apply the same diff; re-applying and undoing go on from there.
TEST_F(MacOSConversationGitChangesTest, ATreeUndoneBeforeARestartIsPreparedForReapply) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> committed;  // the files before the turn
    std::map<std::string, std::optional<std::string>> turned;  // what the turn left; nullopt: removed
    Changes::History history;
  };
  const std::string image("GIF89a\0\x01\x02\x7f pixels\n\0end", 22);
  const std::vector<Case> cases{
      {"update", {{"notes.txt", "one\ntwo\n"}}, {{"notes.txt", "one\nTWO\n"}},
       {{fileChange("notes.txt", "update", "@@ -1,2 +1,2 @@\n one\n-two\n+TWO\n")}}},
      {"two lists of one file", {{"a.txt", "1\n2\n3\n"}}, {{"a.txt", "1\nB\nC\n"}},
       {{fileChange("a.txt", "update", "@@ -1,3 +1,3 @@\n 1\n-2\n+B\n 3\n")},
        {fileChange("a.txt", "update", "@@ -1,3 +1,3 @@\n 1\n B\n-3\n+C\n")}}},
      {"add, delete and move", {{"gone.txt", "kept\n"}, {"src/old.txt", "moved\n"}},
       {{"gone.txt", std::nullopt}, {"src/old.txt", std::nullopt}, {"dst/new.txt", "moved\n"}, {"made/file.txt", "fresh\n"}},
       {{fileChange("made/file.txt", "add", "fresh\n"), fileChange("gone.txt", "delete", "kept\n")},
        {fileChange("src/old.txt", "update", "\n\nMoved to: dst/new.txt", "dst/new.txt")}}},
      {"binary", {}, {{"images/new.gif", image}}, {{fileChange("images/new.gif", "add", image)}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    testing::GitTestRepository repository;
    for (const auto& [path, content] : test.committed) repository.write(path, content);
    if (!test.committed.empty()) repository.commitAll();
    for (const auto& [path, content] : test.turned) {
      if (content) {
        repository.write(path, *content);
      } else {
        std::filesystem::remove(repository.root() / path);
      }
    }
    const auto readAll = [&] {
      std::map<std::string, std::optional<std::string>> files;
      for (const auto& [path, content] : test.turned) {
        files[path] = repository.exists(path) ? std::optional(repository.read(path)) : std::nullopt;
      }
      return files;
    };
    const auto prepareIn = [&](Changes& instance) {
      return testing::runToEnd(io_, instance.prepare("thread:turn:group", repository.root().string(), test.history));
    };
    const auto applyIn = [&](Changes& instance, const std::string& token) {
      return testing::runToEnd(io_, instance.apply("thread:turn:group", token, [] { return answer(true); }));
    };

    auto beforeQuitting = std::make_shared<Changes>(clock_, blocking_, temporary_.path());
    auto prepared = prepareIn(*beforeQuitting);
    ASSERT_TRUE(prepared.has_value()) << prepared.error().describe();
    ASSERT_EQ(prepared->direction, "undo");
    auto undone = applyIn(*beforeQuitting, prepared->token);
    ASSERT_TRUE(undone.has_value()) << undone.error().describe();
    const auto undoneFiles = readAll();
    beforeQuitting.reset();

    auto restarted = std::make_shared<Changes>(clock_, blocking_, temporary_.path());
    auto found = prepareIn(*restarted);
    ASSERT_TRUE(found.has_value()) << found.error().describe();
    EXPECT_EQ(found->direction, "reapply");
    EXPECT_EQ(found->files, prepared->files);
    EXPECT_EQ(found->diff, prepared->diff);
    EXPECT_EQ(readAll(), undoneFiles) << "preparing never touches the repository";

    auto reapplied = applyIn(*restarted, found->token);
    ASSERT_TRUE(reapplied.has_value()) << reapplied.error().describe();
    EXPECT_EQ(reapplied->direction, "undo");
    EXPECT_EQ(readAll(), test.turned);
    auto undoneAgain = applyIn(*restarted, reapplied->token);
    ASSERT_TRUE(undoneAgain.has_value()) << undoneAgain.error().describe();
    EXPECT_EQ(readAll(), undoneFiles);
  }
  EXPECT_FALSE(scratchLeftBehind());
}

// A tree that is neither the turn's result nor the state before it (one of two files put back by hand)
// can be neither undone nor re-applied: the undo's conflict is reported.
TEST_F(MacOSConversationGitChangesTest, ATreeHalfWayBetweenIsAConflict) {
  repository_.write("a.txt", "a\n");
  repository_.write("b.txt", "b\n");
  repository_.commitAll();
  repository_.write("a.txt", "A\n");
  const Changes::History history{{fileChange("a.txt", "update", "@@ -1 +1 @@\n-a\n+A\n"),
                                  fileChange("b.txt", "update", "@@ -1 +1 @@\n-b\n+B\n")}};
  auto prepared = prepare(history);
  ASSERT_FALSE(prepared.has_value());
  EXPECT_TRUE(prepared.error().is(ChangesKind::patchConflict)) << prepared.error().describe();
  EXPECT_EQ(repository_.read("a.txt"), "A\n");
  EXPECT_EQ(repository_.read("b.txt"), "b\n");
  EXPECT_FALSE(scratchLeftBehind());
}

// Whatever touched a file after preparing, the apply is refused by its fingerprint and writes nothing.
TEST_F(MacOSConversationGitChangesTest, FileTouchedAfterPreparingRefusesTheApplyByItsFingerprint) {
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> touch;
    ChangesKind failure;
  };
  const std::vector<Case> cases{
      {"edited", [](const auto& file) { foundation::testing::writeTestFile(file, "one\nTWO\nthree\n"); },
       ChangesKind::filesChanged},
      {"same size", [](const auto& file) { foundation::testing::writeTestFile(file, "one\nTWX\n"); },
       ChangesKind::filesChanged},
      {"mode", [](const auto& file) { std::filesystem::permissions(file, std::filesystem::perms::owner_exec,
                                                                   std::filesystem::perm_options::add); },
       ChangesKind::filesChanged},
      {"removed", [](const auto& file) { std::filesystem::remove(file); }, ChangesKind::filesChanged},
      {"linked", [](const auto& file) {
         std::filesystem::rename(file, file.string() + ".moved");
         std::filesystem::create_symlink(file.string() + ".moved", file);
       },
       ChangesKind::unsupportedFile},
  };
  for (const Case& test : cases) {
    const std::string name = test.name + ".txt";
    repository_.write(name, "one\ntwo\n");
    repository_.commitAll();
    repository_.write(name, "one\nTWO\n");
    auto prepared = prepare({{fileChange(name, "update", "@@ -1,2 +1,2 @@\n one\n-two\n+TWO\n")}}, test.name);
    ASSERT_TRUE(prepared.has_value()) << test.name << ": " << prepared.error().describe();
    test.touch(repository_.root() / name);
    const bool existed = repository_.exists(name);
    const std::string touched = existed ? repository_.read(name) : "";
    auto applied = apply(prepared->token, true, test.name);
    ASSERT_FALSE(applied.has_value()) << test.name;
    EXPECT_TRUE(applied.error().is(test.failure)) << test.name << ": " << applied.error().describe();
    EXPECT_EQ(repository_.exists(name), existed) << test.name;
    if (existed) {
      EXPECT_EQ(repository_.read(name), touched) << test.name;
    }
    EXPECT_NE(changes_->preparedFor(test.name), nullptr) << test.name;  // refused before git ran: still held
  }
  // A file the turn deleted that is back again.
  repository_.write("gone.txt", "x\n");
  repository_.commitAll();
  std::filesystem::remove(repository_.root() / "gone.txt");
  auto prepared = prepare({{fileChange("gone.txt", "delete", "x\n")}}, "gone");
  ASSERT_TRUE(prepared.has_value()) << prepared.error().describe();
  repository_.write("gone.txt", "someone else's\n");
  auto applied = apply(prepared->token, true, "gone");
  ASSERT_FALSE(applied.has_value());
  EXPECT_TRUE(applied.error().is(ChangesKind::filesChanged)) << applied.error().describe();
  EXPECT_EQ(repository_.read("gone.txt"), "someone else's\n");
}

// Two turns changed one file: undoing the later one moves the file on, so the earlier turn's
// preparation no longer matches it; a turn whose lines a later turn rewrote cannot be taken back.
TEST_F(MacOSConversationGitChangesTest, TurnsOverlappingInOneFileAreRefusedOrConflict) {
  repository_.write("a.txt", "1\n2\n3\n4\n5\n");
  repository_.commitAll();
  repository_.write("a.txt", "ONE\n2\n3\n4\nFIVE\n");
  const Changes::History first{{fileChange("a.txt", "update", "@@ -1,2 +1,2 @@\n-1\n+ONE\n 2\n")}};
  const Changes::History second{{fileChange("a.txt", "update", "@@ -4,2 +4,2 @@\n 4\n-5\n+FIVE\n")}};
  auto firstPrepared = prepare(first, "turn-1");
  auto secondPrepared = prepare(second, "turn-2");
  ASSERT_TRUE(firstPrepared.has_value()) << firstPrepared.error().describe();
  ASSERT_TRUE(secondPrepared.has_value()) << secondPrepared.error().describe();
  ASSERT_TRUE(apply(secondPrepared->token, true, "turn-2").has_value());
  EXPECT_EQ(repository_.read("a.txt"), "ONE\n2\n3\n4\n5\n");
  auto stale = apply(firstPrepared->token, true, "turn-1");
  ASSERT_FALSE(stale.has_value());
  EXPECT_TRUE(stale.error().is(ChangesKind::filesChanged)) << stale.error().describe();
  auto reprepared = prepare(first, "turn-1");
  ASSERT_FALSE(reprepared.has_value());
  EXPECT_TRUE(reprepared.error().is(ChangesKind::filesChanged));

  // A third turn rewrote the first turn's line.
  repository_.write("a.txt", "uno\n2\n3\n4\n5\n");
  auto conflict = prepare(first, "turn-1-again");
  ASSERT_FALSE(conflict.has_value());
  ASSERT_TRUE(conflict.error().is(ChangesKind::patchConflict)) << conflict.error().describe();
  EXPECT_NE(conflict.error().failure()->gitErrorOutput.find("a.txt"), std::string::npos)
      << conflict.error().failure()->gitErrorOutput;
  EXPECT_EQ(repository_.read("a.txt"), "uno\n2\n3\n4\n5\n");
  EXPECT_FALSE(scratchLeftBehind());
}

TEST_F(MacOSConversationGitChangesTest, FiveHundredTouchedPathsArePrepared) {
  Changes::History lists(1);
  for (int index = 0; index < 500; ++index) {
    const std::string name = "many/file-" + std::to_string(index) + ".txt";
    repository_.write(name, "x\n");
    lists[0].push_back(fileChange(name, "add", "x\n"));
  }
  auto prepared = prepare(lists);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().describe();
  EXPECT_EQ(prepared->files.size(), 500u);
}

TEST_F(MacOSConversationGitChangesTest, AHundredPreparationsAreHeldAtMost) {
  repository_.write("a.txt", "x\n");
  const Changes::History history{{fileChange("a.txt", "add", "x\n")}};
  for (int key = 0; key < 100; ++key) {
    auto prepared = prepare(history, "key-" + std::to_string(key));
    ASSERT_TRUE(prepared.has_value()) << key << ": " << prepared.error().describe();
  }
  auto oneMore = prepare(history, "key-100");
  ASSERT_FALSE(oneMore.has_value());
  EXPECT_TRUE(oneMore.error().is(ChangesKind::resourceLimit));
  EXPECT_EQ(changes_->preparedFor("key-100"), nullptr);
  // A held key prepared anew from other lists is replaced, not refused.
  const std::string heldToken = changes_->preparedFor("key-7")->presentation.token;
  repository_.write("b.txt", "y\n");
  auto replaced = prepare({{fileChange("a.txt", "add", "x\n"), fileChange("b.txt", "add", "y\n")}}, "key-7");
  ASSERT_TRUE(replaced.has_value()) << replaced.error().describe();
  EXPECT_NE(replaced->token, heldToken);
  EXPECT_EQ(replaced->files.size(), 2u);
}

// Each preparation holds a diff of about 1,000,000 bytes: 67 fit in the 64 MiB an instance holds, the
// 68th does not.
TEST_F(MacOSConversationGitChangesTest, HeldDiffsAreBoundedInAll) {
  std::string content;
  for (int line = 0; line < 1'000; ++line) content += std::string(998, 'a' + line % 26) + "\n";
  repository_.write("large.txt", content);
  const Changes::History history{{fileChange("large.txt", "add", content)}};
  std::size_t held = 0;
  int key = 0;
  for (;; ++key) {
    auto prepared = prepare(history, "key-" + std::to_string(key));
    if (!prepared) {
      EXPECT_TRUE(prepared.error().is(ChangesKind::resourceLimit)) << prepared.error().describe();
      break;
    }
    held += changes_->preparedFor("key-" + std::to_string(key))->patch.size();
  }
  const std::size_t each = changes_->preparedFor("key-0")->patch.size();
  EXPECT_EQ(key, 67);
  EXPECT_LE(held, Changes::largestHeldPatchByteCount);
  EXPECT_GT(held + each, Changes::largestHeldPatchByteCount);
  EXPECT_EQ(changes_->preparedFor("key-67"), nullptr);
}

TEST_F(MacOSConversationGitChangesTest, PreparationFailuresLeaveNothingBehind) {
  repository_.write("a.txt", "x\n");
  const auto outside = repository_.base() / "outside";
  std::filesystem::create_directories(outside);
  auto notRepository = testing::runToEnd(
      io_, changes_->prepare("k", outside.string(), {{fileChange("missing/deeper/b.txt", "add", "x\n")}}));
  ASSERT_FALSE(notRepository.has_value());
  EXPECT_TRUE(notRepository.error().is(ChangesKind::notGitRepository));

  auto conflict = prepare({{fileChange("a.txt", "update", "@@ -1 +1 @@\n-never\n+there\n")}});
  ASSERT_FALSE(conflict.has_value());
  EXPECT_TRUE(conflict.error().is(ChangesKind::patchConflict));

  Changes::History many(1);
  for (int index = 0; index < 501; ++index) many[0].push_back(fileChange("f" + std::to_string(index), "add", ""));
  auto tooMany = prepare(many);
  ASSERT_FALSE(tooMany.has_value());
  EXPECT_TRUE(tooMany.error().is(ChangesKind::resourceLimit));
  EXPECT_FALSE(scratchLeftBehind());
  EXPECT_EQ(changes_->preparedFor("thread:turn:group"), nullptr);
}

}  // namespace
}  // namespace wayfern
