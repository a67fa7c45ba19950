// What the repository may configure never takes part: the whole path from grouping to undo and re-apply
// on a repository that names a program at every place git could run one, and files written byte for
// byte whatever their attributes say.
#include <gtest/gtest.h>

#include <functional>

#include "app/conversation/git_changes/git/conversation_git_isolated_repository.hpp"
#include "app/conversation/git_changes/git/macos_conversation_git_change_groups.hpp"
#include "app/conversation/git_changes/git/testing/git_test_repository.hpp"
#include "app/conversation/git_changes/git/testing/hostile_git_repository.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace wayfern {
namespace {

using IsolationGroups = MacOSConversationGitChangeGroups;

boost::asio::awaitable<bool> isolationMayApply() { co_return true; }

class MacOSConversationGitIsolationTest : public ::testing::Test {
 protected:
  MacOSConversationGitIsolationTest() : groups_(std::make_shared<IsolationGroups>(clock_, blocking_, temporary_.path())) {}

  // Prepares the one repository group of `lists`; fails the test when there is none.
  ConversationGitChangeGroup prepareGroup(const MacOSConversationGitChanges::History& lists) {
    auto groups = testing::runToEnd(io_, groups_->prepareGroups("thread:turn", repository_.root().string(), lists));
    if (!groups) ADD_FAILURE() << groups.error().describe();
    if (!groups || groups->size() != 1) return {};
    return groups->front();
  }
  MacOSConversationGitChanges::Result<ConversationGitChangePresentation> apply(const ConversationGitChangeGroup& group,
                                                                               const std::string& token) {
    const std::string key = "thread:turn:" + group.id;
    return testing::runToEnd(io_, groups_->action(key)->apply(key, token, [] { return isolationMayApply(); }));
  }

  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_;
  foundation::testing::TemporaryDirectory temporary_;
  testing::GitTestRepository repository_;
  std::shared_ptr<IsolationGroups> groups_;
};

TEST_F(MacOSConversationGitIsolationTest, HostileRepositoryRunsNoneOfItsProgramsFromGroupingToReapply) {
  repository_.write(".gitattributes", testing::HostileGitRepository::attributes());
  repository_.write("notes.txt", "one\ntwo\n");
  repository_.write("readme.md", "title\n");
  repository_.write("settings.ini", "a=1\n");
  repository_.commitAll();
  const testing::HostileGitRepository hostile(repository_);
  // The traps are armed: the repository's own git runs them.
  try {
    testing::runTestGit(repository_.root(), {"status"});
  } catch (const std::exception&) {
  }
  ASSERT_FALSE(hostile.markers().empty());
  std::filesystem::remove_all(repository_.base() / "markers");
  std::filesystem::create_directories(repository_.base() / "markers");

  repository_.write("notes.txt", "one\nTWO\n");
  repository_.write("readme.md", "title\nbody\n");
  std::filesystem::remove(repository_.root() / "settings.ini");
  repository_.write("fresh/new.txt", "new\n");
  const MacOSConversationGitChanges::History lists{
      {{"notes.txt", {"update", std::nullopt}, "@@ -1,2 +1,2 @@\n one\n-two\n+TWO\n"},
       {"readme.md", {"update", std::nullopt}, "@@ -1 +1,2 @@\n title\n+body\n"}},
      {{"settings.ini", {"delete", std::nullopt}, "a=1\n"}, {"fresh/new.txt", {"add", std::nullopt}, "new\n"}}};

  const ConversationGitChangeGroup group = prepareGroup(lists);
  ASSERT_TRUE(group.value.has_value()) << group.reason.value_or("no group");
  EXPECT_EQ(group.value->files.size(), 4u);
  auto undone = apply(group, group.value->token);
  ASSERT_TRUE(undone.has_value()) << undone.error().describe();
  EXPECT_EQ(repository_.read("notes.txt"), "one\ntwo\n");
  EXPECT_EQ(repository_.read("readme.md"), "title\n");
  EXPECT_EQ(repository_.read("settings.ini"), "a=1\n");
  EXPECT_FALSE(repository_.exists("fresh/new.txt"));
  auto reapplied = apply(group, undone->token);
  ASSERT_TRUE(reapplied.has_value()) << reapplied.error().describe();
  EXPECT_EQ(repository_.read("notes.txt"), "one\nTWO\n");
  EXPECT_EQ(repository_.read("fresh/new.txt"), "new\n");
  EXPECT_FALSE(repository_.exists("settings.ini"));
  EXPECT_EQ(prepareGroup(lists).value, reapplied.value());  // unchanged lists: the held preparation, no git run

  EXPECT_EQ(hostile.markers(), std::vector<std::string>{});
}

// Attributes that convert content on its way in or out of git (keyword expansion, end-of-line
// conversion, re-encoding) would write other bytes than the diff shows.
TEST_F(MacOSConversationGitIsolationTest, FilesAreWrittenByteForByteWhateverTheirAttributes) {
  repository_.write(".gitattributes", "*.id ident\n*.crlf text eol=crlf\n*.utf16 working-tree-encoding=UTF-16LE\n");
  repository_.write("keyword.id", "v $Id$\nold\n");
  repository_.write("lines.crlf", "first\nold\n");
  repository_.write("text.utf16", "plain\nold\n");
  const std::vector<std::string> names{"keyword.id", "lines.crlf", "text.utf16"};
  std::vector<std::string> before;
  MacOSConversationGitChanges::History lists(1);
  for (const std::string& name : names) {
    before.push_back(repository_.read(name));
    std::string after = before.back();
    after.replace(after.rfind("old"), 3, "new");
    repository_.write(name, after);
    const std::string context = before.back().substr(0, before.back().find('\n'));
    lists[0].push_back({name, {"update", std::nullopt}, "@@ -1,2 +1,2 @@\n " + context + "\n-old\n+new\n"});
  }

  const ConversationGitChangeGroup group = prepareGroup(lists);
  ASSERT_TRUE(group.value.has_value()) << group.reason.value_or("no group");
  auto undone = apply(group, group.value->token);
  ASSERT_TRUE(undone.has_value()) << undone.error().describe();
  for (std::size_t index = 0; index < names.size(); ++index) EXPECT_EQ(repository_.read(names[index]), before[index]);
}

// The work folders lie in the temporary root; were that inside some repository, git must not take the
// copies there for files of it.
TEST_F(MacOSConversationGitIsolationTest, WorkFoldersInsideAnotherRepositoryDoNotPickItUp) {
  testing::GitTestRepository outer;
  outer.write(".gitattributes", testing::HostileGitRepository::attributes());
  const testing::HostileGitRepository hostile(outer);
  groups_ = std::make_shared<IsolationGroups>(clock_, blocking_, outer.root() / "temporary");
  repository_.write("a.txt", "one\n");
  repository_.commitAll();
  repository_.write("a.txt", "two\n");

  const ConversationGitChangeGroup group = prepareGroup({{{"a.txt", {"update", std::nullopt}, "@@ -1 +1 @@\n-one\n+two\n"}}});
  ASSERT_TRUE(group.value.has_value()) << group.reason.value_or("no group");
  EXPECT_EQ(group.value->files, (std::vector<ConversationGitFileSummary>{{repository_.root().string() + "/a.txt", 1, 1}}));
  auto undone = apply(group, group.value->token);
  ASSERT_TRUE(undone.has_value()) << undone.error().describe();
  EXPECT_EQ(repository_.read("a.txt"), "one\n");
  EXPECT_EQ(hostile.markers(), std::vector<std::string>{});
}

TEST_F(MacOSConversationGitIsolationTest, RunsOnFilesReadNoRepositoryAroundThem) {
  repository_.write("a.txt", "x\n");
  repository_.commitAll();
  repository_.write(".gitattributes", testing::HostileGitRepository::attributes());
  const testing::HostileGitRepository hostile(repository_);
  MacOSConversationGitProcess git(clock_, blocking_);
  const auto run = [&](bool onFiles, std::vector<std::string> arguments) {
    return testing::runToEnd(io_, onFiles ? git.runOnFiles(std::move(arguments), repository_.root(), temporary_.path())
                                          : git.run(std::move(arguments), repository_.root(), temporary_.path()));
  };
  // Finding the repository reads its configuration, behind our own leading options.
  auto found = run(false, {"config", "--get", "core.hooksPath"});
  ASSERT_TRUE(found.has_value()) << found.error().describe();
  EXPECT_EQ(found->stdoutBytes, "/dev/null\n");
  // On files, git sees our empty repository alone, twice in the same folder.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto listed = run(true, {"config", "--list", "--show-scope"});
    ASSERT_TRUE(listed.has_value()) << listed.error().describe();
    EXPECT_EQ(listed->stdoutBytes.find("local"), std::string::npos) << listed->stdoutBytes;
    EXPECT_EQ(listed->stdoutBytes.find("probe"), std::string::npos) << listed->stdoutBytes;
    auto top = run(true, {"rev-parse", "--show-toplevel", "--git-dir"});
    ASSERT_TRUE(top.has_value()) << top.error().describe();
    EXPECT_EQ(top->stdoutBytes, repository_.root().string() + "\n" +
                                    (temporary_.path() / MacOSConversationGitProcess::isolatedRepositoryName).string() +
                                    "\n");
  }
  auto attributes = run(true, {"check-attr", "-a", "a.txt"});
  ASSERT_TRUE(attributes.has_value()) << attributes.error().describe();
  EXPECT_EQ(attributes->stdoutBytes.find("probe"), std::string::npos) << attributes->stdoutBytes;
  EXPECT_EQ(hostile.markers(), std::vector<std::string>{});
}

// A repository left half made (a making that failed or was cut short) or changed since is made again,
// whole, before git runs on files with it; nothing of the making is left beside it.
TEST_F(MacOSConversationGitIsolationTest, DamagedIsolatedRepositoryIsMadeAgainBeforeARun) {
  repository_.write(".gitattributes", "*.txt text eol=crlf\n");
  repository_.write("a.txt", "x\n");
  MacOSConversationGitProcess git(clock_, blocking_);
  const auto isolated = temporary_.path() / MacOSConversationGitProcess::isolatedRepositoryName;
  using Damage = std::function<void()>;
  const auto overwrite = [&](const char* name, std::string content) {
    return [&isolated, name, content] { foundation::testing::writeTestFile(isolated / name, content); };
  };
  const std::string attributes(ConversationGitIsolatedRepository::attributes);
  const std::vector<std::pair<std::string, Damage>> damages{
      {"nothing yet", [] {}},
      {"attributes missing", [&] { std::filesystem::remove(isolated / "info" / "attributes"); }},
      {"attributes truncated", overwrite("info/attributes", attributes.substr(0, attributes.size() / 2))},
      {"attributes longer", overwrite("info/attributes", attributes + "*.txt text\n")},
      {"config changed", overwrite("config", "[core]\n\tfsmonitor = true\n")},
      {"HEAD missing", [&] { std::filesystem::remove(isolated / "HEAD"); }},
      {"only objects made", [&] {
         std::filesystem::remove_all(isolated);
         std::filesystem::create_directories(isolated / "objects");
       }},
      {"attributes a link", [&] {
         const auto elsewhere = temporary_.path() / "elsewhere";
         foundation::testing::writeTestFile(elsewhere, attributes);
         std::filesystem::remove(isolated / "info" / "attributes");
         std::filesystem::create_symlink(elsewhere, isolated / "info" / "attributes");
       }},
  };
  for (const auto& [name, damage] : damages) {
    damage();
    auto checked = testing::runToEnd(io_, git.runOnFiles({"check-attr", "text", "eol", "--", "a.txt"}, repository_.root(),
                                                         temporary_.path()));
    ASSERT_TRUE(checked.has_value()) << name << ": " << checked.error().describe();
    EXPECT_EQ(checked->stdoutBytes, "a.txt: text: unset\na.txt: eol: unset\n") << name;
    EXPECT_EQ(foundation::testing::readTestFile(isolated / "info" / "attributes"), attributes) << name;
    EXPECT_EQ(foundation::testing::readTestFile(isolated / "config"), ConversationGitIsolatedRepository::config) << name;
    EXPECT_EQ(foundation::testing::readTestFile(isolated / "HEAD"), ConversationGitIsolatedRepository::head) << name;
    EXPECT_FALSE(std::filesystem::is_symlink(isolated / "info" / "attributes")) << name;
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(temporary_.path())) {
      if (entry.path().filename().string().starts_with(std::string(MacOSConversationGitProcess::isolatedRepositoryName))) {
        beside.push_back(entry.path().filename().string());
      }
    }
    EXPECT_EQ(beside, std::vector<std::string>{std::string(MacOSConversationGitProcess::isolatedRepositoryName)}) << name;
  }
}

}  // namespace
}  // namespace wayfern
