// The git changes of a turn in our page: a new conversation in a real WebKitGTK web view under a virtual
// display, put together over the real bus with the stand-in runtime, whose turn changed files of a real
// temporary git repository. A person reviews the turn's changes, undoes them and applies them again with
// the page's own buttons; the files on disk follow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/conversation/conversation_item/testing/new_conversation_page_fixture.hpp"
#include "app/conversation/git_changes/git/testing/git_test_repository.hpp"
#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/desktop/gtk/testing/widget_picture.hpp"

namespace wayfern {
namespace {

using testing::quotedJson;

class ConversationGitChangesPageTest : public testing::NewConversationPageFixture {
 protected:
  std::string root() const { return repository_.root().string(); }

  // What the turn writes into created.txt: a line of markup that the page must show as text.
  static constexpr const char* createdText = "fresh\n<img src=x onerror=\"document.title='run'\">\n";
  // The changed lines of the turn's diff, each with its kind.
  static constexpr const char* turnDiffChanges =
      "added +fresh|added +<img src=x onerror=\"document.title='run'\">|removed -two|added +TWO";

  // The stand-in makes thread-1 in the repository; its one turn reports an edit of notes.txt and a new
  // created.txt (named relative to the workspace), then answers, and its history lists that turn.
  std::string scenario() const {
    const std::string changes =
        R"([{"path":)" + quotedJson(root() + "/notes.txt") +
        R"(,"kind":{"type":"update"},"diff":"@@ -1,2 +1,2 @@\n one\n-two\n+TWO\n"},{"path":"created.txt","kind":{"type":"add"},"diff":)" +
        quotedJson(createdText) + "}]";
    const std::string turn = R"({"id": "turn-1", "status": "inProgress"})";
    const std::string done = R"({"id": "turn-1", "status": "completed"})";
    return R"({"rules": [
      {"on": "request", "method": "thread/start", "do": [{"op": "respond", "merge":
        {"thread": {"id": "thread-1", "cwd": )" + quotedJson(root()) + R"(}, "cwd": )" + quotedJson(root()) + R"(}}]},
      {"on": "request", "method": "turn/start", "do": [
        {"op": "respond", "result": {"turn": )" + turn + R"(}},
        {"op": "notify", "method": "turn/started", "params": {"threadId": "thread-1", "turn": )" + turn + R"(}},
        {"op": "notify", "method": "item/completed", "params": {"threadId": "thread-1", "turnId": "turn-1", "item":
          {"id": "edit-1", "type": "fileChange", "status": "completed", "changes": )" + changes + R"(}}},
        {"op": "notify", "method": "item/completed", "params": {"threadId": "thread-1", "turnId": "turn-1", "item":
          {"id": "reply-1", "type": "agentMessage", "text": "I tidied the notes."}}},
        {"op": "notify", "method": "turn/completed", "params": {"threadId": "thread-1", "turn": )" + done + R"(}}]},
      {"on": "request", "method": "thread/turns/list", "do": [{"op": "respond", "result":
        {"data": [)" + done + R"(]}}]},
      {"on": "request", "method": "thread/items/list", "do": [{"op": "respond", "result":
        {"data": [{"turnId": "turn-1", "item": {"type": "fileChange", "status": "completed", "changes": )" +
           changes + R"(}}]}}]}]})";
  }

  // The files as the stand-in's turn left them, on top of a committed state.
  void prepareRepository() {
    repository_.write("notes.txt", "one\ntwo\n");
    repository_.commitAll();
    repository_.write("notes.txt", "one\nTWO\n");
    repository_.write("created.txt", createdText);
  }


  // The person asks for the turn, then reviews the changes it offers.
  void runTheTurnAndReview() {
  compose(scenario());
  start();
  showNewConversation(repository_.root());
  type("Tidy the notes");
  ASSERT_EQ(waitFor("document.querySelector('.git-changes .git-review')?.textContent ?? ''",
                    [](const std::string& value) { return !value.empty(); }),
            pageLanguage_ == WayfernLanguage::english ? "Review changes" : "مراجعة التغييرات");
  click(".git-review");
  }

  void click(const std::string& selector) {
    ASSERT_EQ(call("const button = document.querySelector(" + quotedJson(selector) + ");"
                   "if (!button || button.disabled) return 'missing'; button.click(); return 'clicked';").text,
              std::optional<std::string>("clicked")) << selector;
  }

  // The group's files as the page lists them, with their line counts.
  std::string listedFiles() {
    return call("return [...document.querySelectorAll('.git-group .file-list li')]"
                ".map((li) => li.textContent.trim()).join('|');").text.value_or("");
  }

  // The changed lines of the group's diff as the page shows them, each with its kind.
  std::string shownDiffChanges() {
    return call("return [...document.querySelectorAll('.git-group .git-diff .diff-added, .git-group .git-diff .diff-removed')]"
                ".map((line) => line.className.replace('diff-line diff-', '') + ' ' + line.textContent.trimEnd()).join('|');")
        .text.value_or("");
  }

  // Waits until the group's button offers `direction` and is ready to be pressed.
  std::string waitForDirection(const std::string& direction) {
    return waitFor("document.querySelector('.git-apply:not([disabled])')?.dataset.direction ?? ''",
                   [&](const std::string& value) { return value == direction; });
  }

  testing::GitTestRepository repository_;
};

TEST_F(ConversationGitChangesPageTest, ATurnsChangesAreListedThenUndoneAndAppliedAgainFromThePage) {
  prepareRepository();
  compose(scenario());
  start();
  showNewConversation(repository_.root());

  type("Tidy the notes");
  EXPECT_EQ(waitFor("document.querySelector('.entry-agent .markdown')?.textContent.trim() ?? ''",
                    [](const std::string& value) { return !value.empty(); }),
            "I tidied the notes.");
  EXPECT_EQ(standInReceivedCount("\"thread/start\""), 1);
  // The page prepared its first message before sending it, and nothing failed on the way.
  EXPECT_EQ(call("const banner = document.querySelector('.banner'); return banner.hidden ? '' : banner.textContent;").text,
            std::optional<std::string>(""))
      << "a failure banner shows";

  // The finished turn offers its changes; reviewing them lists the repository's files with their counts.
  EXPECT_EQ(waitFor("document.querySelector('.git-changes .git-review')?.textContent ?? ''",
                    [](const std::string& value) { return !value.empty(); }),
            "Review changes");
  click(".git-review");
  ASSERT_EQ(waitForDirection("undo"), "undo");
  EXPECT_EQ(call("return document.querySelector('.git-repository').textContent;").text, std::optional(root()));
  EXPECT_EQ(listedFiles(), "created.txt+2−0|notes.txt+1−1");
  EXPECT_EQ(call("return document.querySelector('.git-apply').textContent;").text, std::optional<std::string>("Undo"));

  // Under the files, the group's diff: added and removed lines told apart, its markup kept as text, shown
  // in a box of bounded height.
  EXPECT_EQ(shownDiffChanges(), turnDiffChanges);
  EXPECT_EQ(call("return String(document.querySelectorAll('.git-diff img').length);").text, std::optional<std::string>("0"));
  EXPECT_EQ(call("return [...document.querySelectorAll('.git-diff .diff-file')].map((line) => line.textContent.trim()).join('|');")
                .text,
            std::optional<std::string>("diff --git a/created.txt b/created.txt|diff --git a/notes.txt b/notes.txt"))
      << "files are named by their paths in the repository";
  EXPECT_EQ(call("const diff = document.querySelector('.git-diff'); const box = diff.getBoundingClientRect();"
                 "const added = getComputedStyle(diff.querySelector('.diff-added')).backgroundColor;"
                 "const removed = getComputedStyle(diff.querySelector('.diff-removed')).backgroundColor;"
                 "const style = getComputedStyle(diff);"
                 "return [box.height > 0, style.maxHeight, style.overflowY, added !== removed].join(' ');")
                .text,
            std::optional<std::string>("true 320px auto true"));

  click(".git-apply");
  ASSERT_EQ(waitForDirection("reapply"), "reapply");
  EXPECT_EQ(repository_.read("notes.txt"), "one\ntwo\n");
  EXPECT_FALSE(repository_.exists("created.txt"));
  EXPECT_EQ(call("return document.querySelector('.git-group .badge')?.textContent ?? '';").text,
            std::optional<std::string>("Undone"));

  click(".git-apply");
  ASSERT_EQ(waitForDirection("undo"), "undo");
  EXPECT_EQ(repository_.read("notes.txt"), "one\nTWO\n");
  EXPECT_EQ(repository_.read("created.txt"), createdText);
  EXPECT_EQ(shownDiffChanges(), turnDiffChanges) << "each answer shows the group's diff again";
  EXPECT_FALSE(item_->lastFailure().has_value());
}

// The turn's changes were undone before the application last quit: the files are back at the committed
// state. A review in the new page shows them undone, and re-applying brings the turn's files back.
TEST_F(ConversationGitChangesPageTest, ChangesUndoneBeforeARestartAreShownUndoneAndAppliedAgain) {
  // CT_GIT_CHANGES_PAGE_RIGHT_TO_LEFT makes the page in Arabic, for a picture of it right to left.
  pageLanguage_ = std::getenv("CT_GIT_CHANGES_PAGE_RIGHT_TO_LEFT") ? WayfernLanguage::arabic : WayfernLanguage::english;
  repository_.write("notes.txt", "one\ntwo\n");
  repository_.commitAll();
  ASSERT_NO_FATAL_FAILURE(runTheTurnAndReview());
  ASSERT_EQ(waitForDirection("reapply"), "reapply");
  const bool english = pageLanguage_ == WayfernLanguage::english;
  EXPECT_EQ(call("return document.querySelector('.git-group .badge')?.textContent ?? '';").text,
            std::optional<std::string>(english ? "Undone" : "تم التراجع"));
  EXPECT_EQ(call("return document.querySelector('.git-apply').textContent;").text,
            std::optional<std::string>(english ? "Re-apply" : "إعادة التطبيق"));
  // The line counts are quantities, in the page language's digits; the diff's own numbers stay as git wrote them.
  EXPECT_EQ(listedFiles(), english ? "created.txt+2−0|notes.txt+1−1" : "created.txt+٢−٠|notes.txt+١−١");
  EXPECT_EQ(shownDiffChanges(), turnDiffChanges);
  EXPECT_EQ(repository_.read("notes.txt"), "one\ntwo\n");
  call("document.querySelector('.git-group').scrollIntoView(); return '';");
  testing::runMainLoopFor(std::chrono::milliseconds(800));  // the picture is of the drawn frame, a little later
  platform::testing::saveWidgetPicture(GTK_WIDGET(view_), pageLanguage_ == WayfernLanguage::english
                                                               ? "git-changes-undone-after-restart-light.png"
                                                               : "git-changes-undone-after-restart-rtl.png");

  click(".git-apply");
  ASSERT_EQ(waitForDirection("undo"), "undo");
  EXPECT_EQ(repository_.read("notes.txt"), "one\nTWO\n");
  EXPECT_EQ(repository_.read("created.txt"), createdText);
  EXPECT_FALSE(item_->lastFailure().has_value());
}

TEST_F(ConversationGitChangesPageTest, FilesEditedSinceTheReviewAreNotOverwrittenAndThePageAsksForANewReview) {
  prepareRepository();
  ASSERT_NO_FATAL_FAILURE(runTheTurnAndReview());
  ASSERT_EQ(waitForDirection("undo"), "undo");

  repository_.write("notes.txt", "one\nedited by hand\n");
  click(".git-apply");
  EXPECT_EQ(waitFor("document.querySelector('.git-group .inline-error')?.textContent ?? ''",
                    [](const std::string& value) { return !value.empty(); }),
            "The files were edited since; review the changes again.");
  EXPECT_EQ(repository_.read("notes.txt"), "one\nedited by hand\n");
  EXPECT_TRUE(repository_.exists("created.txt"));
  EXPECT_EQ(call("return document.querySelector('.git-review')?.textContent ?? '';").text,
            std::optional<std::string>("Review again"));
}

}  // namespace
}  // namespace wayfern
