// The conversation window holding a conversation as the application composes it: the window view over
// the history catalog, its items made through the application's item composition over the real bus (the
// stand-in runtime), the real account service signed in against the account service stand-in over HTTPS,
// real settings and workspace folders in a temporary home. A person starts a new task, types in the page's
// composer and reads the streamed answer; the new thread then shows in the history.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/shell/application/testing/conversation_window_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using ConversationWindowConversationTest = testing::ConversationWindowFixture;

TEST_F(ConversationWindowConversationTest, ANewTaskHoldsAConversationWhoseThreadThenShowsInTheHistory) {
  showWindow(true);
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return history_->historyState().kind == HomeThreadCollectionState::Case::ready; }, 60s));
  EXPECT_TRUE(history_->historyThreads().empty());

  startNewTask();
  // The composer takes the keyboard focus, so what a person types goes to the message, not to the search.
  // The page focuses its composer as it starts; the window's focus comes to the page once it has loaded.
  EXPECT_TRUE(testing::runMainLoopUntil([&] { return gtk_window_get_focus(window_) == GTK_WIDGET(view_); }, 60s))
      << "the window's focus never came to the page";
  EXPECT_EQ(waitFor("document.hasFocus() && document.activeElement.className",
                    [](const std::string& value) { return value == "composer-input"; }),
            "composer-input");
  type("Tidy the notes");
  EXPECT_EQ(agentAnswers(), "Hello from the stand-in runtime.");
  EXPECT_EQ(standInReceivedCount("\"thread/start\""), 1);
  EXPECT_EQ(standInReceivedCount(R"("text":"Tidy the notes")"), 1);
  EXPECT_EQ(conversationView_->historyConversation()->threadID(), std::optional<std::string>("thread-1"));
  EXPECT_TRUE(std::filesystem::is_directory(workspace())) << "the new conversation's workspace was made";

  // The thread made by the first message is listed once it exists, selected, and titles the window.
  EXPECT_TRUE(testing::runMainLoopUntil([&] { return historyLists("thread-1"); }, 60s));
  ASSERT_TRUE(history_->selectedThreadID());
  EXPECT_EQ(history_->selectedThreadID()->rawValue(), "thread-1");
  GtkSelectionModel* rows = gtk_list_view_get_model(GTK_LIST_VIEW(conversationView_->historyList().listView()));
  EXPECT_TRUE(testing::runMainLoopUntil([&] { return gtk_selection_model_is_selected(rows, 0); }));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(conversationView_->headerBar().titleLabel())), "Tidy the notes");
  EXPECT_EQ(conversationView_->title(), "Tidy the notes");
  EXPECT_EQ(waitFor("document.querySelector('h1.title').textContent",
                    [](const std::string& value) { return value == "Tidy the notes"; }),
            "Tidy the notes");
  holdForScreenshot();

  // Another new task lets the first conversation go; quitting retires the one still open.
  EXPECT_EQ(openItemCount(), 1u);
  startNewTask();
  EXPECT_EQ(openItemCount(), 1u);
  // The new conversation is no listed thread's: nothing is selected, and the bar says so.
  EXPECT_FALSE(history_->selectedThreadID());
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(conversationView_->headerBar().titleLabel())), "History");
  ASSERT_TRUE(retireAll());
  EXPECT_EQ(openItemCount(), 0u);
}

TEST_F(ConversationWindowConversationTest, ANewTaskLeftWithoutAMessageTakesItsWorkspaceFolderAlong) {
  showWindow(true);
  startNewTask();
  // The page prepares its first message at once, which makes the workspace.
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return std::filesystem::is_directory(workspace()); }, 60s));
  ASSERT_TRUE(retireAll());
  EXPECT_FALSE(std::filesystem::exists(workspace()));
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(workspace()).parent_path()));
  EXPECT_EQ(standInReceivedCount("\"turn/start\""), 0);
}

TEST_F(ConversationWindowConversationTest, WithoutASignedInAccountTheFirstMessageStartsNoThread) {
  showWindow(false);
  startNewTask();
  // The page closes its composer and offers the sign-in.
  EXPECT_EQ(waitFor("document.querySelector('.account-notice')?.dataset.state", [](const std::string& state) {
              return state == "signedOut";
            }),
            "signedOut");
  EXPECT_EQ(waitFor("document.querySelector('.send').disabled", [](const std::string& disabled) { return disabled == "true"; }),
            "true");
  // A first message sent all the same is refused natively; the runtime never hears of it.
  EXPECT_EQ(call("try { await window.WayfernConversationModules.host.send('firstMessageStart', {}, {deadlineMilliseconds: 30000});"
                 " return 'sent'; } catch (failure) { return failure.code; }")
                .text,
            "authenticationNotAccepted");
  EXPECT_EQ(standInReceivedCount("\"thread/start\""), 0);
  EXPECT_EQ(standInReceivedCount("\"turn/start\""), 0);
  EXPECT_FALSE(conversationView_->historyConversation()->threadID().has_value());
}

}  // namespace
}  // namespace wayfern
