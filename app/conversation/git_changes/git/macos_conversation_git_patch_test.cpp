#include "app/conversation/git_changes/git/macos_conversation_git_patch.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using PatchKind = ConversationGitChangeFailureKind;

const MacOSConversationGitPatch patcher{"/work/repo", "/work/repo"};

ConversationRuntimeFileChange change(std::string path, std::string type, std::string diff,
                                     std::optional<std::string> movePath = std::nullopt) {
  return {std::move(path), {std::move(type), std::move(movePath)}, std::move(diff)};
}

TEST(MacOSConversationGitPatch, WholeFileChangesBecomeCreationsAndDeletions) {
  struct Case {
    ConversationRuntimeFileChange change;
    std::string text;
  };
  const std::vector<Case> cases{
      {change("lib/x.txt", "add", "a\nb\n"),
       "diff --git \"a/lib/x.txt\" \"b/lib/x.txt\"\nnew file mode 100644\n--- /dev/null\n+++ \"b/lib/x.txt\"\n"
       "@@ -0,0 +1,2 @@\n+a\n+b\n"},
      {change("lib/x.txt", "add", "a\nb"),
       "diff --git \"a/lib/x.txt\" \"b/lib/x.txt\"\nnew file mode 100644\n--- /dev/null\n+++ \"b/lib/x.txt\"\n"
       "@@ -0,0 +1,2 @@\n+a\n+b\n\\ No newline at end of file\n"},
      {change("/work/repo/n.txt", "add", "\n"),
       "diff --git \"a/n.txt\" \"b/n.txt\"\nnew file mode 100644\n--- /dev/null\n+++ \"b/n.txt\"\n@@ -0,0 +1,1 @@\n+\n"},
      {change("e.txt", "add", ""), "diff --git \"a/e.txt\" \"b/e.txt\"\nnew file mode 100644\n"},
      {change("d.txt", "delete", "x\n"),
       "diff --git \"a/d.txt\" \"b/d.txt\"\ndeleted file mode 100644\n--- \"a/d.txt\"\n+++ /dev/null\n@@ -1,1 +0,0 @@\n-x\n"},
  };
  for (const Case& test : cases) {
    auto text = patcher.text(test.change);
    ASSERT_TRUE(text.has_value()) << test.change.path;
    EXPECT_EQ(*text, test.text);
  }
}

TEST(MacOSConversationGitPatch, UpdatesKeepTheirHunksUnderOurOwnHeaders) {
  auto text = patcher.text(change("a.txt", "update", "--- a/a.txt\n+++ b/a.txt\n@@ -1 +1 @@\n-old\n+new"));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "diff --git \"a/a.txt\" \"b/a.txt\"\n--- \"a/a.txt\"\n+++ \"b/a.txt\"\n@@ -1 +1 @@\n-old\n+new\n");

  auto moved = patcher.text(change("old.txt", "update", "@@ -1 +1 @@\n-a\n+b\n\n\nMoved to: new.txt", "new.txt"));
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(*moved,
            "diff --git \"a/old.txt\" \"b/new.txt\"\nrename from \"old.txt\"\nrename to \"new.txt\"\n--- \"a/old.txt\"\n"
            "+++ \"b/new.txt\"\n@@ -1 +1 @@\n-a\n+b\n");

  auto pureMove = patcher.text(change("old.txt", "update", "\n\nMoved to: new.txt", "new.txt"));
  ASSERT_TRUE(pureMove.has_value());
  EXPECT_EQ(*pureMove, "diff --git \"a/old.txt\" \"b/new.txt\"\nsimilarity index 100%\nrename from \"old.txt\"\n"
                       "rename to \"new.txt\"\n");
}

TEST(MacOSConversationGitPatch, RefusesPathsAndReportsItCannotRead) {
  struct Case {
    ConversationRuntimeFileChange change;
    PatchKind failure;
  };
  const std::vector<Case> cases{
      {change("dir/.Git/config", "update", "@@ -1 +1 @@\n"), PatchKind::unsupportedFile},
      {change("sub/.git", "add", "x"), PatchKind::unsupportedFile},
      {change("../outside.txt", "add", "x"), PatchKind::outsideRepository},
      {change("/work/repo2/a.txt", "add", "x"), PatchKind::outsideRepository},
      {change("/work/repo/sub/..", "add", "x"), PatchKind::outsideRepository},
      {change("a.txt", "rename", "x"), PatchKind::invalidHistory},
      {change("a.txt", "update", "no hunk here"), PatchKind::invalidHistory},
      {change("a.txt", "update", "@@ -1 +1 @@\n-a\n+b\n", "b.txt"), PatchKind::invalidHistory},
      {change("a.txt", "update", "\n\nMoved to: a.txt", "a.txt"), PatchKind::invalidHistory},
      {change("a.txt", "add", "x", "../b.txt"), PatchKind::outsideRepository},
  };
  for (const Case& test : cases) {
    auto text = patcher.text(test.change);
    ASSERT_FALSE(text.has_value()) << test.change.path;
    EXPECT_EQ(text.error().kind, test.failure) << test.change.path;
  }
}

TEST(MacOSConversationGitPatch, QuotesEveryByteOutsidePrintableAscii) {
  EXPECT_EQ(MacOSConversationGitPatch::quotedPath("q\"b\\t\t\xc3\xa9"), "\"q\\\"b\\\\t\\011\\303\\251\"");
  auto resolved = patcher.relativePath("/work/repo/./a/../b/c.txt");
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(*resolved, "b/c.txt");
}

}  // namespace
}  // namespace wayfern
