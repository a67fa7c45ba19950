#include "app/conversation/git_changes/git/macos_conversation_git_change_groups.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/conversation/git_changes/git/testing/git_test_repository.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using GroupsKind = ConversationGitChangeFailureKind;
using Groups = MacOSConversationGitChangeGroups;

ConversationRuntimeFileChange added(std::string path, std::optional<std::string> movePath = std::nullopt) {
  return {std::move(path), {movePath ? "update" : "add", std::move(movePath)}, movePath ? "" : "x\n"};
}

class MacOSConversationGitChangeGroupsTest : public ::testing::Test {
 protected:
  MacOSConversationGitChangeGroupsTest()
      : second_(repository_.base() / "second"), groups_(std::make_shared<Groups>(clock_, blocking_, temporary_.path())) {
    std::filesystem::create_directories(second_);
    testing::runTestGit(second_, {"init", "-q"});
  }

  Groups::Result<std::vector<ConversationGitChangeGroup>> prepareGroups(MacOSConversationGitChanges::History lists) {
    return testing::runToEnd(io_, groups_->prepareGroups("thread:turn", repository_.root().string(), std::move(lists)));
  }

  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_;
  foundation::testing::TemporaryDirectory temporary_;
  testing::GitTestRepository repository_;
  std::filesystem::path second_;
  std::shared_ptr<Groups> groups_;
};

TEST_F(MacOSConversationGitChangeGroupsTest, ChangesAreGroupedByRepositoryWithUnplacedOnesApart) {
  repository_.write("a.txt", "x\ny\n");
  repository_.write("sub/b.txt", "x\n");
  foundation::testing::writeTestFile(second_ / "c.txt", "x\n");
  const auto outside = repository_.base() / "loose";
  std::filesystem::create_directories(outside);
  const std::string root = repository_.root().string();
  auto groups = prepareGroups({{added("a.txt"), added("sub/../sub/b.txt"), added((second_ / "c.txt").string())},
                               {added((outside / "d.txt").string()), {"a.txt", {"update", std::nullopt}, "@@ -1 +1,2 @@\n x\n+y\n"},
                                added("moved.txt", (second_ / "e.txt").string())}});
  ASSERT_TRUE(groups.has_value()) << groups.error().describe();
  const std::string firstRoot = std::min(root, second_.string());
  const std::string secondRoot = std::max(root, second_.string());
  ASSERT_EQ(groups->size(), 4u);
  EXPECT_EQ((*groups)[0].repository, firstRoot);
  EXPECT_EQ((*groups)[1].repository, secondRoot);
  for (const std::size_t index : {0u, 1u}) {
    const auto& group = (*groups)[index];
    EXPECT_EQ(group.id, foundation::sha256Hex(*group.repository));
    ASSERT_TRUE(group.value.has_value()) << group.reason.value_or("");
    EXPECT_EQ(group.value->direction, "undo");
    EXPECT_NE(groups_->action("thread:turn:" + group.id), nullptr);
  }
  const auto& main = (*groups)[root == firstRoot ? 0 : 1];
  EXPECT_EQ(main.paths, (std::vector<std::string>{root + "/a.txt", root + "/sub/b.txt"}));
  EXPECT_EQ((*groups)[2].id, "unavailable:crossRepositoryMove");
  EXPECT_EQ((*groups)[2].paths, (std::vector<std::string>{root + "/moved.txt", (second_ / "e.txt").string()}));
  EXPECT_EQ((*groups)[3].id, "unavailable:notGitRepository");
  EXPECT_EQ((*groups)[3].reason, "notGitRepository");
  EXPECT_EQ((*groups)[3].paths, (std::vector<std::string>{(outside / "d.txt").string()}));
  EXPECT_EQ(foundation::writeJson(toJSON((*groups)[3])).value(),
            R"({"id":"unavailable:notGitRepository","paths":[")" + (outside / "d.txt").string() +
                R"("],"reason":"notGitRepository"})");
  EXPECT_TRUE(std::filesystem::is_empty(temporary_.path() / "Corvane Talvo" / "Git Discovery"));

  // The same request again reuses the registered objects: same tokens.
  auto again = prepareGroups({{added("a.txt"), added("sub/../sub/b.txt")},
                              {{"a.txt", {"update", std::nullopt}, "@@ -1 +1,2 @@\n x\n+y\n"}}});
  ASSERT_TRUE(again.has_value());
  ASSERT_EQ(again->size(), 1u);
  EXPECT_EQ(again->front().value->token, main.value->token) << again->front().reason.value_or("");
  EXPECT_EQ(groups_->actions().size(), 2u);
}

TEST_F(MacOSConversationGitChangeGroupsTest, FailedPreparationBecomesTheGroupsReason) {
  repository_.write("a.txt", "x\n");
  auto groups = prepareGroups({{added("a.txt"), {"b.txt", {"update", std::nullopt}, "no hunk"}}});
  ASSERT_TRUE(groups.has_value()) << groups.error().describe();
  ASSERT_EQ(groups->size(), 1u);
  EXPECT_FALSE(groups->front().value.has_value());
  EXPECT_EQ(groups->front().reason, "unavailable");  // the runtime's history could not be read
}

TEST_F(MacOSConversationGitChangeGroupsTest, TooManyChangesFailBeforeAnythingIsMade) {
  MacOSConversationGitChanges::History lists(2);
  for (int index = 0; index < 500; ++index) lists[index % 2].push_back(added("f" + std::to_string(index)));
  lists[1].push_back(added("one-more"));
  auto groups = prepareGroups(lists);
  ASSERT_FALSE(groups.has_value());
  EXPECT_TRUE(groups.error().is(GroupsKind::resourceLimit));
  EXPECT_FALSE(std::filesystem::exists(temporary_.path() / "Corvane Talvo"));
}

TEST_F(MacOSConversationGitChangeGroupsTest, SixteenRepositoriesAreTheMost) {
  MacOSConversationGitChanges::History lists(1);
  for (int index = 0; index < 17; ++index) {
    const auto folder = repository_.base() / ("r" + std::to_string(index));
    std::filesystem::create_directories(folder);
    testing::runTestGit(folder, {"init", "-q"});
    lists[0].push_back(added((folder / "a.txt").string()));
  }
  auto groups = prepareGroups(lists);
  ASSERT_FALSE(groups.has_value());
  EXPECT_TRUE(groups.error().is(GroupsKind::resourceLimit));
  EXPECT_TRUE(groups_->actions().empty());
  EXPECT_TRUE(std::filesystem::is_empty(temporary_.path() / "Corvane Talvo" / "Git Discovery"));
}

TEST_F(MacOSConversationGitChangeGroupsTest, AHundredActionsAreRegisteredAtMost) {
  repository_.write("a.txt", "x\n");
  const MacOSConversationGitChanges::History lists{{added("a.txt")}};
  const auto prepareFor = [&](const std::string& turn) {
    return testing::runToEnd(io_, groups_->prepareGroups("thread:" + turn, repository_.root().string(), lists));
  };
  for (int turn = 0; turn < 100; ++turn) {
    auto groups = prepareFor("turn-" + std::to_string(turn));
    ASSERT_TRUE(groups.has_value()) << turn << ": " << groups.error().describe();
  }
  EXPECT_EQ(groups_->actions().size(), 100u);
  auto oneMore = prepareFor("turn-100");
  ASSERT_FALSE(oneMore.has_value());
  EXPECT_TRUE(oneMore.error().is(GroupsKind::resourceLimit));
  EXPECT_TRUE(std::filesystem::is_empty(temporary_.path() / "Corvane Talvo" / "Git Discovery"));
  // A request whose repository already has its entry passes the limit and reuses it.
  auto held = prepareFor("turn-42");
  ASSERT_TRUE(held.has_value()) << held.error().describe();
  ASSERT_EQ(held->size(), 1u);
  EXPECT_TRUE(held->front().value.has_value()) << held->front().reason.value_or("");
  EXPECT_EQ(groups_->actions().size(), 100u);
}

// Answers are remembered per folder for one request, so git runs once per folder; a run that failed is
// not remembered. The git program is a copy the test takes away and puts back, which needs root.
TEST_F(MacOSConversationGitChangeGroupsTest, DiscoveryRunsGitOncePerFolderAndRemembersNoFailedRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a root-owned copy of git needs root";
  const auto program = repository_.base() / "git";
  const auto putProgramBack = [&] {
    std::filesystem::copy_file(MacOSConversationGitProcess::systemGitPath, program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                              std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                              std::filesystem::perms::others_exec);
  };
  putProgramBack();
  const auto groups = std::make_shared<Groups>(clock_, blocking_, temporary_.path(), program);
  const auto root = repository_.root();
  const auto outside = repository_.base() / "loose";
  for (const auto& folder : {root / "sub", root / "other", outside}) std::filesystem::create_directories(folder);
  Groups::DirectoryCache cache;
  const auto rootOf = [&](const std::filesystem::path& path) {
    return testing::runToEnd(io_, groups->repositoryRoot(path.string(), cache, temporary_.path()));
  };
  ASSERT_EQ(rootOf(root / "sub/a.txt"), root.string());
  auto notThere = rootOf(outside / "e.txt");
  ASSERT_FALSE(notThere.has_value());
  EXPECT_TRUE(notThere.error().is(GroupsKind::notGitRepository));

  std::filesystem::remove(program);
  EXPECT_EQ(rootOf(root / "sub/b.txt"), root.string());
  // A folder that is not there yet is looked up from the nearest one that is: the same.
  EXPECT_EQ(rootOf(root / "sub/new/deeper/c.txt"), root.string());
  auto remembered = rootOf(outside / "f.txt");
  ASSERT_FALSE(remembered.has_value());
  EXPECT_TRUE(remembered.error().is(GroupsKind::notGitRepository));
  // Another folder needs git, which is gone: the failure is git's, and it is not remembered.
  auto failed = rootOf(root / "other/d.txt");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(conversationGitChangeFailureCode(failed.error()), "unavailable") << failed.error().describe();
  putProgramBack();
  EXPECT_EQ(rootOf(root / "other/d.txt"), root.string());
}

TEST_F(MacOSConversationGitChangeGroupsTest, ProgramThatFailsVerificationListsEveryPathAsUnavailable) {
  groups_ = std::make_shared<Groups>(clock_, blocking_, temporary_.path(), repository_.base() / "no-git-here");
  auto groups = prepareGroups({{added("a.txt"), added("b.txt")}});
  ASSERT_TRUE(groups.has_value()) << groups.error().describe();
  ASSERT_EQ(groups->size(), 1u);
  EXPECT_EQ(groups->front().id, "unavailable:unavailable");
  EXPECT_EQ(groups->front().paths.size(), 2u);
}

}  // namespace
}  // namespace wayfern
