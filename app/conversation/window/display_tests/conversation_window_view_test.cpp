// The conversation window: paging, opening a thread in its page, the search debounce, the runtime not
// ready, a failed load's retry and closing.
#include "app/conversation/window/display_tests/conversation_window_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::ConversationWindowViewTest;
using testing::containsLabel;
using testing::kEmptyListRule;
using testing::runMainLoopFor;
using testing::runMainLoopUntil;
using testing::windowPageRule;

TEST_F(ConversationWindowViewTest, TheHistoryShowsThreadsPageByPageAndOpeningOneResumesItInThePage) {
  openWindow({windowPageRule(0, 50, "c1"), windowPageRule(50, 53, std::nullopt)});
  ASSERT_TRUE(runMainLoopUntil([&] { return model_->historyThreads().size() == 50; }));
  EXPECT_EQ(rowCount(), 51u) << "fifty threads and the footer";
  EXPECT_TRUE(model_->historyHasMore());
  ASSERT_TRUE(runMainLoopUntil([&] { return containsLabel(view_->historyList().listView(), "Thread 0"); }));
  EXPECT_FALSE(gtk_widget_get_visible(view_->historyList().stateOverlay())) << "rows are shown: no overlay";
  EXPECT_EQ(titles_, std::vector<std::string>{"Conversation"});

  view_->historyList().activate(50);  // the footer: the next page
  ASSERT_TRUE(runMainLoopUntil([&] { return model_->historyThreads().size() == 53; }));
  EXPECT_EQ(rowCount(), 53u) << "no footer after the last page";
  const auto requests = listRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(*requests[1].findString("cursor"), "c1");
  EXPECT_EQ(*requests[1].find("limit")->ifInteger(), 50);

  view_->historyList().activate(51);
  ASSERT_NE(view_->historyConversation(), nullptr);
  EXPECT_EQ(view_->historyConversation()->threadID(), std::optional<std::string>("thread-51"));
  EXPECT_EQ(model_->selectedThreadID()->rawValue(), "thread-51");
  EXPECT_EQ(titles_.back(), "Thread 51");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view_->headerBar().titleLabel())), "Thread 51");
  EXPECT_TRUE(gtk_widget_get_visible(view_->headerBar().iconButton()));
  ASSERT_NE(view_->surface(), nullptr);
  EXPECT_EQ(view_->surface()->webView(), view_->historyConversation()->webView());
  ASSERT_TRUE(runMainLoopUntil([&] { return !pageMessages_.empty(); })) << "the thread's page never loaded";
  EXPECT_EQ(*pageMessages_.front().findString("kind"), "documentReady");

  // The selected row again: nothing is reopened.
  const auto item = view_->historyConversation();
  view_->historyList().activate(51);
  EXPECT_EQ(view_->historyConversation(), item);
}

TEST_F(ConversationWindowViewTest, TypingLoadsOnceForTheLastTermAQuarterSecondAfterTheLastKey) {
  openWindow({windowPageRule(0, 3, std::nullopt), kEmptyListRule});
  ASSERT_TRUE(runMainLoopUntil([&] { return model_->historyThreads().size() == 3; }));
  const auto loadsBefore = loadsStarted_.size();
  GtkEditable* search = GTK_EDITABLE(searchText());
  gtk_editable_set_text(search, "a");
  runMainLoopFor(30ms);
  gtk_editable_set_text(search, "ab");
  runMainLoopFor(30ms);
  gtk_editable_set_text(search, "abc");
  const auto lastKey = std::chrono::steady_clock::now();
  ASSERT_TRUE(runMainLoopUntil([&] { return model_->historyState().kind == HomeThreadCollectionState::Case::ready && loadsStarted_.size() > loadsBefore; }));
  runMainLoopFor(400ms);
  ASSERT_EQ(loadsStarted_.size(), loadsBefore + 1) << "one load for the three keys";
  EXPECT_GE(loadsStarted_.back() - lastKey, 240ms);
  const auto requests = listRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(*requests[1].findString("searchTerm"), "abc");
  // The empty result of a search says that nothing matched.
  EXPECT_TRUE(gtk_widget_get_visible(view_->historyList().stateOverlay()));
  EXPECT_TRUE(runMainLoopUntil([&] { return containsLabel(view_->historyList().stateOverlay(), "No matching conversations"); }));
}

TEST_F(ConversationWindowViewTest, ANewSearchClearsTheSelectionReleasesItsConversationAndSaysNothingMatched) {
  openWindow({windowPageRule(0, 3, std::nullopt), kEmptyListRule});
  ASSERT_TRUE(runMainLoopUntil([&] { return model_->historyThreads().size() == 3; }));
  view_->historyList().activate(1);
  ASSERT_EQ(titles_.back(), "Thread 1");
  ASSERT_NE(view_->historyConversation(), nullptr);

  // A new term is a new query: the selection goes, with its conversation.
  gtk_editable_set_text(GTK_EDITABLE(searchText()), "nothing like it");
  ASSERT_TRUE(runMainLoopUntil([&] { return containsLabel(view_->historyList().stateOverlay(), "No matching conversations"); }));
  EXPECT_TRUE(model_->historyThreads().empty());
  EXPECT_EQ(model_->selectedThreadID(), std::nullopt);
  EXPECT_EQ(view_->historyConversation(), nullptr);
  EXPECT_EQ(view_->surface(), nullptr);
  EXPECT_EQ(retired_, std::vector<std::string>{"thread-1"});
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view_->headerBar().titleLabel())), "History");
  EXPECT_FALSE(gtk_widget_get_visible(view_->headerBar().archiveButton()));
  EXPECT_EQ(titles_.back(), "Conversation");

  // Without a search, an empty history is only empty.
  gtk_editable_set_text(GTK_EDITABLE(searchText()), "  ");
  EXPECT_TRUE(runMainLoopUntil([&] { return containsLabel(view_->historyList().stateOverlay(), "No conversations"); }));
}

TEST_F(ConversationWindowViewTest, ARowSaysWhatTheHeaderSaysOnceItsThreadHasItsFirstMessage) {
  // The thread as it is listed when it starts (no name, no preview yet), then with its first message.
  const auto listedWithPreview = [](const char* preview) {
    return fmt::format(R"({{"on": "request", "method": "thread/list", "times": 1, "do": [{{"op": "respond", "result": {{"data": [)"
                       R"({{"id": "thread-1", "cwd": "/home/user", "preview": "{}", "recencyAt": 100000, "status": {{"type": "idle"}}}}],)"
                       R"( "nextCursor": null}}}}]}})",
                       preview);
  };
  openWindow({listedWithPreview(""), listedWithPreview("Plan a weekend trip\\nto the coast")});
  ASSERT_TRUE(runMainLoopUntil([&] { return containsLabel(view_->historyList().listView(), "Untitled conversation"); }));
  view_->historyList().activate(0);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view_->headerBar().titleLabel())), "Untitled conversation");

  // The list read again, as a change of the thread's status has it: the row follows, and stays selected.
  model_->spawn(model_->refreshHistoryIfLoaded(), "test refresh");
  ASSERT_TRUE(runMainLoopUntil([&] { return model_->historyThreads().front().preview.starts_with("Plan"); }));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view_->headerBar().titleLabel())), "Plan a weekend trip");
  EXPECT_TRUE(runMainLoopUntil([&] { return containsLabel(view_->historyList().listView(), "Plan a weekend trip"); }));
  EXPECT_FALSE(containsLabel(view_->historyList().listView(), "Untitled conversation"));
  EXPECT_EQ(rowCount(), 1u);
  EXPECT_EQ(gtk_single_selection_get_selected(GTK_SINGLE_SELECTION(rows())), 0u);
}

TEST_F(ConversationWindowViewTest, WithTheRuntimeNotReadyNothingLoadsUntilItBecomesReady) {
  openWindow({windowPageRule(0, 2, std::nullopt)});
  view_->setLaunchState(AgentRuntimeLaunchState::starting());
  runMainLoopFor(600ms);
  EXPECT_TRUE(listRequests().empty());
  EXPECT_TRUE(runMainLoopUntil([&] { return containsLabel(view_->historyList().stateOverlay(), "Loading conversations…"); }));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view_->headerBar().titleLabel())), "History");
  EXPECT_FALSE(gtk_widget_get_visible(view_->headerBar().iconButton()));
  EXPECT_FALSE(gtk_widget_get_sensitive(view_->headerBar().reportButton()));

  view_->setLaunchState(AgentRuntimeLaunchState::ready(identity_));
  ASSERT_TRUE(runMainLoopUntil([&] { return model_->historyThreads().size() == 2; }));
  EXPECT_EQ(listRequests().size(), 1u);
}

TEST_F(ConversationWindowViewTest, AFailedLoadOffersARetryThatLoadsAtOnceAndClosingClearsTheHistory) {
  openWindow({R"({"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "respond", "error": {"code": -32000, "message": "down"}}]})",
              windowPageRule(0, 2, std::nullopt)});
  makesConversations_ = false;  // this test closes the window with a thread selected, without its page
  ASSERT_TRUE(runMainLoopUntil([&] { return model_->historyState().kind == HomeThreadCollectionState::Case::failed; }));
  EXPECT_TRUE(runMainLoopUntil([&] { return containsLabel(view_->historyList().stateOverlay(), "Conversations could not be loaded"); }));
  g_signal_emit_by_name(view_->historyList().retryButton(), "clicked");
  const auto retried = std::chrono::steady_clock::now();
  ASSERT_TRUE(runMainLoopUntil([&] { return model_->historyState().kind == HomeThreadCollectionState::Case::loading; }));
  EXPECT_LT(std::chrono::steady_clock::now() - retried, 200ms) << "the retry has no delay";
  ASSERT_TRUE(runMainLoopUntil([&] { return model_->historyThreads().size() == 2; }));

  model_->selectHistoryThread(model_->historyThreads()[0].id);
  gtk_window_destroy(window_);
  window_ = nullptr;
  EXPECT_TRUE(model_->historyThreads().empty());
  EXPECT_FALSE(model_->selectedThreadID());
}

}  // namespace
}  // namespace wayfern
