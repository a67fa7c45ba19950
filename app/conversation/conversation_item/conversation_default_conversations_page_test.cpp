// The default conversations of `./dev run` held in our page: the page in a real WebKitGTK web view under a
// virtual display, over the real bus, whose runtime is the stand-in with the scenario `./dev run` stages.
// A person stops a long answer while it streams, reads a Markdown answer, has a git working folder edited
// and undoes the edit, and answers the approval of a command, each with the page's own controls.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/conversation/conversation_item/testing/new_conversation_page_fixture.hpp"
#include "app/conversation/git_changes/git/testing/git_test_repository.hpp"
#include "foundation/testing/build_paths.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

using testing::quotedJson;

class DefaultConversationsPageTest : public testing::NewConversationPageFixture {
 protected:
  void startIn(const std::filesystem::path& folder) {
    compose(foundation::testing::readTestFile(foundation::testing::buildPath("CT_STAND_IN_SCENARIOS_DIRECTORY") +
                                              "/conversations.json"));
    start();
    showNewConversation(folder);
  }

  std::string agentText() {
    return call("return [...document.querySelectorAll('.entry-agent .markdown')].map((e) => e.textContent.trim()).join('|');")
        .text.value_or("");
  }

  std::string shown(const std::string& selector) {
    return call("return [...document.querySelectorAll(" + quotedJson(selector) + ")].map((e) => e.textContent.trim()).join('|');")
        .text.value_or("");
  }

  // Waits until an element `selector` shows, then clicks it as a person would.
  void click(const std::string& selector) {
    ASSERT_EQ(waitFor("(() => { const e = document.querySelector(" + quotedJson(selector) +
                          "); return e && !e.disabled && !e.hidden ? 'ready' : ''; })()",
                      [](const std::string& value) { return value == "ready"; }),
              "ready")
        << selector;
    call("document.querySelector(" + quotedJson(selector) + ").click(); return true;");
  }

  // The first element of `selector` whose text is `text`, clicked.
  void clickNamed(const std::string& selector, const std::string& text) {
    const std::string find = "[...document.querySelectorAll(" + quotedJson(selector) + ")].find((e) => e.textContent.trim() === " +
                             quotedJson(text) + ")";
    ASSERT_EQ(waitFor("(" + find + ") ? 'ready' : ''", [](const std::string& value) { return value == "ready"; }), "ready") << text;
    call(find + ".click(); return true;");
  }

  std::string waitForShown(const std::string& selector, const std::function<bool(const std::string&)>& holds) {
    return waitFor("[...document.querySelectorAll(" + quotedJson(selector) + ")].map((e) => e.textContent.trim()).join('|')", holds);
  }

  foundation::testing::TemporaryDirectory folder_;
};

TEST_F(DefaultConversationsPageTest, StopEndsALongAnswerWhileItStreamsAndThePageShowsItStoppedWithWhatWasSaid) {
  startIn(folder_.path());
  type("Tell me a long story");
  // Some words streamed, the turn still running: the composer offers Stop.
  waitFor("document.querySelector('.entry-agent .markdown')?.textContent.length ?? 0",
          [](const std::string& length) { return std::stoi(length) > 60; });
  click(".stop");

  EXPECT_EQ(waitForShown(".entry-notice", [](const std::string& value) { return !value.empty(); }), "Stopped");
  const std::string stopped = agentText();
  EXPECT_TRUE(stopped.starts_with("Here is a longer answer")) << stopped;
  EXPECT_LT(stopped.size(), 1000u) << "the whole answer streamed";
  EXPECT_EQ(waitFor("document.querySelector('.stop').hidden", [](const std::string& value) { return value == "true"; }), "true");
  EXPECT_EQ(shown(".send"), "Send");
  EXPECT_EQ(shown(".entry-agent .cursor"), "") << "the answer is no longer shown streaming";
  EXPECT_EQ(call("return String(document.querySelectorAll('.entry-agent .cursor').length);").text, std::optional<std::string>("0"));
  // Nothing more arrives: the runtime stopped streaming at once.
  testing::runMainLoopFor(600ms);
  EXPECT_EQ(agentText(), stopped);
  EXPECT_EQ(standInReceivedCount("\"turn/interrupt\""), 1);
  EXPECT_FALSE(item_->lastFailure().has_value());
}

TEST_F(DefaultConversationsPageTest, AMarkdownAnswerIsDrawnWithItsHeadingsLinkListsCodeAndTable) {
  startIn(folder_.path());
  type("Show me some markdown");
  EXPECT_EQ(waitForShown(".entry-agent table td", [](const std::string& value) { return value.ends_with("a request for your approval"); }),
            "long|an answer streamed over several seconds|markdown|this answer|edit|a file change with its git review|approve|"
            "a request for your approval");
  EXPECT_EQ(shown(".entry-agent h1"), "A formatted answer");
  EXPECT_EQ(shown(".entry-agent h2"), "A list|A code block|A table");
  EXPECT_EQ(call("return document.querySelector('.entry-agent a').getAttribute('href');").text,
            std::optional<std::string>("https://example.com/"));
  EXPECT_EQ(shown(".entry-agent ol li"), "nested items keep their numbers|and their indentation");
  EXPECT_TRUE(shown(".entry-agent pre code").starts_with("def greet(name: str) -> str:")) << shown(".entry-agent pre code");
}

TEST_F(DefaultConversationsPageTest, AnEditOfAGitWorkingFolderIsOfferedForReviewAndUndoneFromThePage) {
  testing::GitTestRepository repository;
  repository.write("README", "a project\n");
  repository.commitAll();
  startIn(repository.root());
  type("Please edit the notes");
  EXPECT_EQ(waitForShown(".git-changes .git-review", [](const std::string& value) { return !value.empty(); }), "Review changes");
  EXPECT_EQ(repository.read("stand-in-notes.md"),
            "# Notes from the stand-in runtime\n\n- A line the stand-in runtime added when asked to edit.\n");

  click(".git-review");
  EXPECT_EQ(waitFor("document.querySelector('.git-apply:not([disabled])')?.dataset.direction ?? ''",
                    [](const std::string& value) { return value == "undo"; }),
            "undo");
  EXPECT_EQ(shown(".git-group .file-list li"), "stand-in-notes.md+3−0");
  click(".git-apply");
  EXPECT_EQ(waitFor("document.querySelector('.git-apply:not([disabled])')?.dataset.direction ?? ''",
                    [](const std::string& value) { return value == "reapply"; }),
            "reapply");
  EXPECT_FALSE(repository.exists("stand-in-notes.md"));
  EXPECT_FALSE(item_->lastFailure().has_value());
}

TEST_F(DefaultConversationsPageTest, AllowingTheCommandTheTurnAsksForRunsItAndShowsItsOutput) {
  foundation::testing::writeTestFile(folder_.path() / "plan.txt", "p");
  startIn(folder_.path());
  type("Approve a command");
  EXPECT_EQ(waitForShown(".entry-request .request-title", [](const std::string& value) { return !value.empty(); }), "Run this command?");
  EXPECT_EQ(shown(".entry-request .request-command"), "ls -A");
  clickNamed(".entry-request button", "Allow");

  EXPECT_EQ(waitForShown(".entry-command .output", [](const std::string& value) { return !value.empty(); }), "plan.txt");
  EXPECT_EQ(waitForShown(".entry-agent .markdown", [](const std::string& value) { return value.ends_with("lists them."); }),
            "Above are the entries of this conversation's folder, as ls -A lists them.");
  EXPECT_EQ(shown(".entry-request .badge"), "Allowed");
}

}  // namespace
}  // namespace wayfern
