// Archiving from the conversation window against the stand-in runtime: the confirmation, the one
// "thread/archive" request, the list loaded again, the failure alert, and the threads that cannot be
// archived.
#include "app/conversation/window/display_tests/conversation_window_fixture.hpp"

#include <map>

#include "app/conversation/history_list/home_text.hpp"
#include "app/conversation/history_list/views/home_history_thread_action_menu.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::ConversationWindowViewTest;
using testing::containsLabel;
using testing::kEmptyListRule;
using testing::runMainLoopFor;
using testing::runMainLoopUntil;
using testing::windowPageRule;

constexpr const char* kArchiveAnswered =
    R"({"on": "request", "method": "thread/archive", "times": 1, "do": [{"op": "respond", "result": {}}]})";
constexpr const char* kArchiveRefused =
    R"({"on": "request", "method": "thread/archive", "do": [{"op": "respond", "error": {"code": -32000, "message": "locked"}}]})";

std::string dialogText(GtkWidget* dialog, const char* property) {
  gchar* text = nullptr;
  g_object_get(dialog, property, &text, nullptr);
  std::string shown = text ? text : "";
  g_free(text);
  return shown;
}

std::string dialogDetail(GtkWidget* dialog) { return dialogText(dialog, "secondary-text"); }

class ConversationWindowArchiveTest : public ConversationWindowViewTest {
 protected:
  void openWithThreads(std::vector<std::string> rules) {
    makesConversations_ = false;
    openWindow(rules);
    ASSERT_TRUE(runMainLoopUntil([&] { return model_->historyThreads().size() == 3; }));
  }
  // The analytics events logged so far: their names, and the parameters named in `shown`.
  std::vector<std::string> events(const std::vector<std::string>& shown = {}) const {
    std::vector<std::string> logged;
    for (const auto& event : analytics_->callsOf<testing::LoggedEvent>()) {
      std::string line = event.name;
      for (const auto& name : shown) {
        if (const auto value = event.parameters.find(name); value != event.parameters.end() && value->second.ifString()) {
          line += " " + name + "=" + *value->second.ifString();
        }
      }
      logged.push_back(std::move(line));
    }
    return logged;
  }

  testing::ScopedRecordingClient analytics_;

  void clickArchive() { g_signal_emit_by_name(view_->headerBar().archiveButton(), "clicked"); }
  void answer(GtkWidget* dialog, int response) { gtk_dialog_response(GTK_DIALOG(dialog), response); }
};

TEST_F(ConversationWindowArchiveTest, TheConfirmedArchiveIsSentOnceDeselectsTheThreadAndLoadsTheListAgain) {
  openWithThreads({windowPageRule(0, 3, std::nullopt), kArchiveAnswered, windowPageRule(1, 3, std::nullopt), kEmptyListRule});
  EXPECT_FALSE(gtk_widget_get_visible(view_->headerBar().archiveButton())) << "no selection, no archive button";
  view_->historyList().activate(0);
  ASSERT_TRUE(gtk_widget_get_visible(view_->headerBar().archiveButton()));
  ASSERT_TRUE(gtk_widget_get_sensitive(view_->headerBar().archiveButton()));

  clickArchive();
  ASSERT_NE(view_->archiveDialog(), nullptr);
  answer(view_->archiveDialog(), GTK_RESPONSE_CANCEL);
  EXPECT_EQ(view_->archiveDialog(), nullptr);
  runMainLoopFor(200ms);
  EXPECT_TRUE(requests("thread/archive").empty()) << "cancelled: nothing sent";

  clickArchive();
  ASSERT_NE(view_->archiveDialog(), nullptr);
  runMainLoopFor(300ms);
  saveScreenshot(view_->widget(), "archive-selected-window");
  saveScreenshot(view_->archiveDialog(), "archive-dialog");
  // Its question stands clear of the dialog's edges.
  GtkWidget* texts = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(view_->archiveDialog()));
  const graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
  graphene_point_t question{};
  ASSERT_TRUE(gtk_widget_compute_point(gtk_widget_get_first_child(texts), view_->archiveDialog(), &origin, &question));
  EXPECT_GE(question.y, 16) << "the question touches the dialog's top edge";
  EXPECT_GE(question.x, 16) << "the question touches the dialog's side";
  // The window's title buttons, laid over the bar's end, leave the archive button uncovered.
  const auto& header = view_->headerBar();
  graphene_rect_t archive{};
  graphene_rect_t titleButtons{};
  ASSERT_TRUE(gtk_widget_compute_bounds(header.archiveButton(), header.widget(), &archive));
  ASSERT_TRUE(gtk_widget_compute_bounds(header.titleButtonsRoom(), header.widget(), &titleButtons));
  EXPECT_GE(titleButtons.size.width, 16) << "no room for the close button";
  EXPECT_LE(archive.origin.x + archive.size.width, titleButtons.origin.x);
  const auto summary = model_->historyThreads()[0];
  answer(view_->archiveDialog(), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(runMainLoopUntil([&] { return model_->pendingThreadOperations().contains("thread-0"); }));
  EXPECT_FALSE(gtk_widget_get_sensitive(view_->headerBar().archiveButton())) << "pending";
  EXPECT_EQ(archiveThroughTheModel(summary), false) << "one operation per thread";
  EXPECT_FALSE(model_->threadOperationFailure());

  // The history is loaded again, then the recent list.
  ASSERT_TRUE(runMainLoopUntil([&] { return listRequests().size() == 3 && model_->pendingThreadOperations().empty(); }));
  EXPECT_EQ(model_->historyThreads().size(), 2u);
  const auto archives = requests("thread/archive");
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(*archives[0].findString("threadId"), "thread-0");
  EXPECT_FALSE(model_->selectedThreadID());
  EXPECT_EQ(titles_.back(), "Conversation");
  EXPECT_FALSE(gtk_widget_get_visible(view_->headerBar().archiveButton()));
  EXPECT_EQ(model_->historyThreads()[0].id.rawValue(), "thread-1");
  EXPECT_EQ(view_->failureAlert(), nullptr);
  EXPECT_EQ(events({"surface"}),
            (std::vector<std::string>{"thread_open_clicked surface=conversation", "thread_archive_clicked surface=conversation",
                                      "thread_archive_cancelled surface=conversation",
                                      "thread_archive_clicked surface=conversation",
                                      "thread_archive_confirmed surface=conversation",
                                      "thread_archive_succeeded surface=conversation"}));
}

TEST_F(ConversationWindowArchiveTest, InArabicTheMenuAndTheConfirmationSayTheSharedHomeTexts) {
  openWithThreads({windowPageRule(0, 3, std::nullopt), kEmptyListRule});
  constexpr auto arabic = WayfernLanguage::arabic;
  view_->setLanguage(arabic);
  ASSERT_TRUE(view_->historyList().openContextMenu(1));
  GtkWidget* entry = HomeHistoryThreadActionMenu::of(view_->historyList().contextMenu())->entry();
  EXPECT_TRUE(containsLabel(entry, homeText("home.history.archive", arabic)));
  view_->historyList().archiveFromContextMenu();
  ASSERT_NE(view_->archiveDialog(), nullptr);
  EXPECT_EQ(dialogText(view_->archiveDialog(), "text"), homeText("home.history.archive.confirm.title", arabic));
  EXPECT_EQ(dialogDetail(view_->archiveDialog()), homeText("home.history.archive.confirm.detail", arabic));
  answer(view_->archiveDialog(), GTK_RESPONSE_CANCEL);
}

// The header's icon buttons say what they do in the interface language, to a person pointing at them and to
// assistive technology, and its heading and the placeholder without a selection read in it too.
TEST_F(ConversationWindowArchiveTest, UnderHebrewTheHeaderButtonsHeadingAndPlaceholderSayTheirHebrewWords) {
  openWithThreads({windowPageRule(0, 3, std::nullopt), kEmptyListRule});
  view_->setLanguage(WayfernLanguage::hebrew);
  auto& header = view_->headerBar();
  const auto tooltip = [](GtkWidget* button) {
    const char* text = gtk_widget_get_tooltip_text(button);
    return std::string(text ? text : "");
  };
  EXPECT_EQ(gtk_label_get_text(GTK_LABEL(header.titleLabel())), std::string("היסטוריה"));
  EXPECT_EQ(tooltip(header.reportButton()), "דיווח על בעיה");
  EXPECT_TRUE(containsLabel(view_->widget(), homeText("home.history.select.title", WayfernLanguage::hebrew)))
      << "the placeholder without a selection";
  EXPECT_FALSE(containsLabel(view_->widget(), "No Conversation Selected"));
  view_->historyList().activate(0);
  ASSERT_TRUE(gtk_widget_get_visible(header.archiveButton()));
  EXPECT_EQ(tooltip(header.iconButton()), "הצג את דף הבית");
  EXPECT_EQ(tooltip(header.archiveButton()), "העבר לארכיון");
  view_->setLanguage(WayfernLanguage::english);
  EXPECT_EQ(tooltip(header.archiveButton()), "Archive");
  EXPECT_EQ(tooltip(header.iconButton()), "Show Home");
}

TEST_F(ConversationWindowArchiveTest, AFailedArchiveKeepsTheRowAndIsShownInAnAlertUntilDismissed) {
  openWithThreads({windowPageRule(0, 3, std::nullopt), kArchiveRefused, kEmptyListRule});
  view_->historyList().activate(1);
  // From the row's context menu this time.
  ASSERT_TRUE(view_->historyList().openContextMenu(1));
  ASSERT_TRUE(view_->historyList().canArchiveFromContextMenu());
  view_->historyList().archiveFromContextMenu();
  ASSERT_NE(view_->archiveDialog(), nullptr);
  answer(view_->archiveDialog(), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(runMainLoopUntil([&] { return view_->failureAlert() != nullptr; }));
  runMainLoopFor(300ms);
  saveScreenshot(view_->failureAlert(), "archive-failure-alert");
  const auto code = model_->threadOperationFailure()->code();
  EXPECT_TRUE(code.starts_with("threadArchive.")) << code;
  EXPECT_NE(dialogDetail(view_->failureAlert()).find(code), std::string::npos) << dialogDetail(view_->failureAlert());
  EXPECT_EQ(model_->historyThreads().size(), 3u);
  EXPECT_EQ(model_->selectedThreadID()->rawValue(), "thread-1");
  EXPECT_EQ(listRequests().size(), 1u) << "nothing is loaded again";
  EXPECT_TRUE(gtk_widget_get_sensitive(view_->headerBar().archiveButton())) << "no longer pending";

  answer(view_->failureAlert(), GTK_RESPONSE_OK);
  EXPECT_EQ(view_->failureAlert(), nullptr);
  EXPECT_FALSE(model_->threadOperationFailure());
  const auto logged = events({"failure_code", "operation"});
  ASSERT_GE(logged.size(), 2u);
  EXPECT_EQ(logged[logged.size() - 2], "thread_archive_failed failure_code=" + code);
  EXPECT_EQ(logged.back(), "thread_operation_error_dismissed operation=archive");
}

TEST_F(ConversationWindowArchiveTest, ARunningOrUnlistedThreadIsRefusedWithoutARequest) {
  const std::string running =
      R"({"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "respond", "result": {"data": [)"
      R"({"id": "thread-0", "cwd": "/home/user", "name": "Running", "preview": "", "recencyAt": 9, "status": {"type": "active", "activeFlags": []}},)"
      R"({"id": "thread-1", "cwd": "/home/user", "name": "Idle", "preview": "", "recencyAt": 8, "status": {"type": "idle"}},)"
      R"({"id": "thread-2", "cwd": "/home/user", "name": "Idle too", "preview": "", "recencyAt": 7, "status": {"type": "idle"}}], "nextCursor": null}}]})";
  openWithThreads({running, kArchiveAnswered});
  ASSERT_TRUE(view_->historyList().openContextMenu(0));
  EXPECT_FALSE(view_->historyList().canArchiveFromContextMenu()) << "a running thread";
  EXPECT_FALSE(view_->historyList().openContextMenu(3)) << "no menu past the rows";
  view_->historyList().activate(0);
  EXPECT_TRUE(gtk_widget_get_visible(view_->headerBar().archiveButton()));
  EXPECT_FALSE(gtk_widget_get_sensitive(view_->headerBar().archiveButton())) << "a running thread";

  auto unlisted = model_->historyThreads()[1];
  unlisted.id = *ThreadID::initValidatingAppServerValue("thread-9");
  struct Case {
    ConversationHistorySummary summary;
    std::string code;
  };
  for (const auto& [summary, code] : {Case{model_->historyThreads()[0], "activeThreadCannotBeArchived"}, Case{unlisted, "selectionStale"}}) {
    EXPECT_EQ(archiveThroughTheModel(summary), false) << code;
    ASSERT_TRUE(model_->threadOperationFailure());
    EXPECT_EQ(model_->threadOperationFailure()->code(), code);
    ASSERT_NE(view_->failureAlert(), nullptr) << code;
    EXPECT_NE(dialogDetail(view_->failureAlert()).find(code), std::string::npos);
    answer(view_->failureAlert(), GTK_RESPONSE_DELETE_EVENT);  // closed without its button
    EXPECT_FALSE(model_->threadOperationFailure());
  }
  runMainLoopFor(200ms);
  EXPECT_TRUE(requests("thread/archive").empty());
  for (const auto& event : events()) EXPECT_FALSE(event.starts_with("thread_archive_")) << "refused before any request: " << event;
}

}  // namespace
}  // namespace wayfern
