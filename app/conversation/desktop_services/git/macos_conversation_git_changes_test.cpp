#include "app/conversation/desktop_services/git/macos_conversation_git_changes.hpp"

#include <gtest/gtest.h>

#include "app/conversation/desktop_services/git/testing/git_test_repository.hpp"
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

TEST_F(MacOSConversationGitChangesTest, FilterNamesThatCannotBeSwitchedOffRefuseTheApply) {
  repository_.write("a.txt", "new\n");
  testing::runTestGit(repository_.root(), {"config", "filter.a=b.smudge", "cat"});
  auto prepared = prepare({{fileChange("a.txt", "add", "new\n")}});
  ASSERT_TRUE(prepared.has_value()) << prepared.error().describe();
  auto applied = apply(prepared->token);
  ASSERT_FALSE(applied.has_value());
  EXPECT_TRUE(applied.error().is(ChangesKind::gitFailed)) << applied.error().describe();
  EXPECT_EQ(repository_.read("a.txt"), "new\n");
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
