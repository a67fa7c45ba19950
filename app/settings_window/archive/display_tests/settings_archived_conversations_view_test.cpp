// The archived conversations page in a real window under a virtual display, drawn from its real model
// over the real history catalog and bus, whose child is the stand-in runtime keeping archived threads.
// Typing and clicks are X input; the search pause runs on the virtual clock. Pictures in light or dark
// (as the run's theme says) and right to left.
#include "app/settings_window/archive/settings_archived_conversations_view.hpp"

#include <gtk/gtk.h>

#include <cstdlib>

#include "app/conversation/history_list/testing/home_view_model_fixture.hpp"
#include "app/conversation/history_list/views/home_history_thread_action_menu.hpp"
#include "app/conversation/history_list/views/home_history_thread_row.hpp"
#include "app/settings_window/archive/testing/archived_conversations_page_testing.hpp"
#include "app/settings_window/archive/settings_archived_conversations_text.hpp"
#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/window/testing/settings_page_window.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using ArchivedViewOverlay = SettingsArchivedConversationsOverlay;
using testing::settingsBounds;
using testing::settingsClick;
using testing::settingsFindLabel;

using testing::archivedThreads;

// A day after the threads' times, so that every row shows its date.
std::chrono::system_clock::time_point archivedViewNow() {
  return std::chrono::system_clock::time_point(std::chrono::seconds(1700000000 + 86400));
}

bool archivedViewDark() { return std::getenv("GTK_THEME") != nullptr; }

class SettingsArchivedConversationsViewTest : public testing::ArchivedConversationsPageFixture {
 protected:
  ~SettingsArchivedConversationsViewTest() override {
    view_.reset();
    if (window_) gtk_window_destroy(window_);
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
  }

  // The page over its own model, the home window's model the fixture's, in a shown window.
  void open(const std::vector<testing::SeededThread>& threads, const std::vector<std::string>& rules = {},
            WayfernLanguage language = WayfernLanguage::english) {
    gtk_init();
    startWith(threads, rules);
    view_ = std::make_unique<SettingsArchivedConversationsView>(makePageModel(), language, archivedViewNow);
    window_ = testing::settingsPageWindow(view_->widget(), 640, 720);
  }

  // Runs the model's main context and GTK's main loop, both on this thread, until `condition` holds.
  bool runBoth(const std::function<bool()>& condition) {
    return runUntil([&] {
      testing::settingsRunPending();
      return condition();
    });
  }
  void settle() {
    const auto end = std::chrono::steady_clock::now() + 200ms;
    runBoth([&] { return std::chrono::steady_clock::now() >= end; });
  }

  // Lets the load task reach its pause, then ends the pause.
  void endPause() {
    ASSERT_TRUE(runBoth([&] { return waitsOutWholeSearchPause(); }));
    clock_.advance(SettingsArchivedConversationsPageModel::kSearchPause);
  }
  void showLoaded() {
    endPause();
    ASSERT_TRUE(runBoth([&] { return view_->model().model().historyState().kind == HomeThreadCollectionState::Case::ready; }));
    settle();
  }

  // Scrolls to the end of the page until the list has built every row, and then to the footer under them.
  void scrollUntilEveryRowIsBuilt() {
    GtkAdjustment* scroll = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(view_->widget()));
    ASSERT_TRUE(runBoth([&] {
      gtk_adjustment_set_value(scroll, gtk_adjustment_get_upper(scroll));
      return view_->rowWidgets().size() == view_->rowCount();
    }));
    settle();
    gtk_adjustment_set_value(scroll, gtk_adjustment_get_upper(scroll));
    settle();
  }

  bool shows(const std::string& text) const {
    GtkWidget* label = settingsFindLabel(view_->widget(), text);
    return label && gtk_widget_is_drawable(label);
  }
  void picture(GtkWidget* widget, const std::string& name) {
    settle();
    platform::testing::saveWidgetPicture(widget, "settings-archived-" + name + (archivedViewDark() ? "-dark.png" : "-light.png"));
  }

  std::unique_ptr<SettingsArchivedConversationsView> view_;
  GtkWindow* window_ = nullptr;
};

TEST_F(SettingsArchivedConversationsViewTest, AnEmptyArchiveShowsProgressThenTheEmptyTextInTheListCard) {
  open({{"t-live", "Live", 1, false}});
  EXPECT_EQ(view_->shownOverlay(), ArchivedViewOverlay::loading);
  EXPECT_TRUE(shows(settingsArchivedConversationsText("home.history.loading", WayfernLanguage::english)));
  picture(GTK_WIDGET(window_), "loading");
  showLoaded();
  EXPECT_EQ(view_->shownOverlay(), ArchivedViewOverlay::empty);
  EXPECT_TRUE(shows(settingsArchivedConversationsText("home.history.empty", WayfernLanguage::english)));
  EXPECT_TRUE(view_->rowWidgets().empty());
  EXPECT_EQ(view_->loadMoreButton(), nullptr) << "no footer";
  EXPECT_GE(gtk_widget_get_height(view_->listArea()), 148);
  picture(GTK_WIDGET(window_), "empty");
}

TEST_F(SettingsArchivedConversationsViewTest, RowsAreBuiltAsTheyScrollNearAndLoadMoreUnderTheLastAppendsTheNextPage) {
  open(archivedThreads(60));
  showLoaded();
  ASSERT_EQ(view_->rowCount(), 50u);
  EXPECT_TRUE(shows("Archived 1"));
  picture(GTK_WIDGET(window_), "list");
  // The rows on screen and a screen below it; none of the rest, and no footer under them yet.
  const std::size_t built = view_->rowWidgets().size();
  EXPECT_GE(built, 20u);
  EXPECT_LT(built, 50u);
  ASSERT_NE(view_->loadMoreButton(), nullptr);
  EXPECT_FALSE(gtk_widget_is_drawable(view_->loadMoreButton()));

  scrollUntilEveryRowIsBuilt();
  EXPECT_EQ(gtk_widget_get_next_sibling(view_->rowWidgets().back()), nullptr) << "the last row has no separator";
  EXPECT_NE(gtk_widget_get_next_sibling(view_->rowWidgets().front()), view_->rowWidgets()[1]) << "the others have one";
  ASSERT_TRUE(gtk_widget_is_drawable(view_->loadMoreButton()));
  settingsClick(view_->loadMoreButton());
  ASSERT_TRUE(runBoth([&] { return view_->rowCount() == 60u && !view_->model().model().isLoadingMoreHistory(); }));
  scrollUntilEveryRowIsBuilt();
  EXPECT_EQ(view_->loadMoreButton(), nullptr) << "the last page came";
  EXPECT_EQ(events(), (std::vector<std::string>{"archived_threads_load_more_clicked surface=settings"}));
}

TEST_F(SettingsArchivedConversationsViewTest, TypingNarrowsTheListOnceAfterThePause) {
  open(archivedThreads(60));
  showLoaded();
  // Typed by X input into the field: nothing loads within the pause, then the whole text once.
  settingsClick(view_->searchField());
  ASSERT_EQ(std::system("/usr/bin/xdotool type --delay 30 'Archived 1'"), 0);
  settle();
  EXPECT_EQ(std::string(gtk_editable_get_text(GTK_EDITABLE(view_->searchField()))), "Archived 1");
  EXPECT_EQ(view_->model().searchTerm(), "Archived 1");
  EXPECT_EQ(view_->rowCount(), 50u) << "no load within the pause";
  endPause();
  ASSERT_TRUE(runBoth([&] { return view_->rowCount() == 11u; }));
  EXPECT_EQ(view_->rowWidgets().size(), 11u);
  EXPECT_EQ(archivedListSearchTerms(), (std::vector<std::string>{"", "Archived 1"})) << "the first page, then the search";
  picture(GTK_WIDGET(window_), "search");
}

TEST_F(SettingsArchivedConversationsViewTest, ARestoreRemovesTheRowAndTheHomeWindowListsTheThread) {
  open({{"a-old", "Old", 3, true}, {"a-older", "Older", 2, true}, {"t-live", "Live", 1, false}});
  runOnMain(model_->loadRecentThreads(false, false));
  showLoaded();
  ASSERT_EQ(view_->restoreButtons().size(), 2u);
  settingsClick(view_->restoreButtons()[0]);
  ASSERT_TRUE(runBoth([&] { return ids(model_->recentThreads()).size() == 2 && view_->rowWidgets().size() == 1; }));
  EXPECT_EQ(ids(model_->recentThreads()), (std::vector<std::string>{"a-old", "t-live"}));
  EXPECT_FALSE(shows("Old"));
  EXPECT_TRUE(shows("Older"));
  EXPECT_EQ(view_->alert(), nullptr);
}

TEST_F(SettingsArchivedConversationsViewTest, RowsAreTheSharedHistoryRowsAndTheirActionMenuRestores) {
  open({{"a-old", "Old", 3, true}, {"a-older", "Older", 2, true}, {"t-live", "Live", 1, false}});
  runOnMain(model_->loadRecentThreads(false, false));
  showLoaded();
  ASSERT_EQ(view_->rowWidgets().size(), 2u);
  ASSERT_EQ(view_->actionMenus().size(), 2u);
  for (std::size_t index = 0; index < 2; ++index) {
    const auto* row = HomeHistoryThreadRow::of(gtk_widget_get_first_child(view_->rowWidgets()[index]));
    ASSERT_NE(row, nullptr) << "row " << index << " is the shared history row";
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(row->titleLabel())), index == 0 ? "Old" : "Older");
  }

  // A secondary click on the second row opens its menu, whose one entry restores the thread.
  settingsClick(view_->rowWidgets()[1], 3);
  GtkWidget* menu = view_->actionMenus()[1];
  ASSERT_TRUE(runBoth([&] { return gtk_widget_get_mapped(menu); })) << "the menu opens under the pointer";
  GtkWidget* entry = HomeHistoryThreadActionMenu::of(menu)->entry();
  EXPECT_TRUE(gtk_widget_get_sensitive(entry));
  EXPECT_TRUE(settingsFindLabel(entry, settingsArchivedConversationsText("home.history.restore", WayfernLanguage::english)));
  picture(GTK_WIDGET(window_), "action-menu");
  settingsClick(entry);
  ASSERT_TRUE(runBoth([&] { return ids(model_->recentThreads()).size() == 2 && view_->rowWidgets().size() == 1; }));
  EXPECT_EQ(ids(model_->recentThreads()), (std::vector<std::string>{"a-older", "t-live"}));
  EXPECT_TRUE(shows("Old"));
  EXPECT_FALSE(shows("Older"));
}

TEST_F(SettingsArchivedConversationsViewTest, ARefusedRestoreShowsTheAlertUntilOKAndKeepsTheRow) {
  open({{"a-old", "Old", 2, true}, {"t-live", "Live", 1, false}}, {testing::kArchivedUnarchiveRefused});
  showLoaded();
  settingsClick(view_->restoreButtons().at(0));
  ASSERT_TRUE(runBoth([&] { return view_->alert() != nullptr && view_->restoreButtons().at(0) != nullptr; }));
  const auto* alert = view_->alert();
  ASSERT_TRUE(testing::settingsRunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(alert->window())); }));
  EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(alert->message()))),
            "Something went wrong (threadUnarchive.serverError.-32000).");
  EXPECT_TRUE(shows("Old")) << "the row stays";
  picture(GTK_WIDGET(alert->window()), "alert");

  settingsClick(alert->button());
  ASSERT_TRUE(runBoth([&] { return view_->alert() == nullptr; }));
  EXPECT_FALSE(view_->model().model().threadOperationFailure().has_value());
  EXPECT_EQ(events().back(), "thread_operation_error_dismissed surface=settings");
}

TEST_F(SettingsArchivedConversationsViewTest, RightToLeftTheRowsMirror) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  open(archivedThreads(3), {}, WayfernLanguage::arabic);
  showLoaded();
  ASSERT_EQ(view_->restoreButtons().size(), 3u);
  picture(GTK_WIDGET(window_), "list-rtl");
  // The restore buttons at the left edge, the titles at the right.
  GtkWidget* title = settingsFindLabel(view_->widget(), "Archived 1");
  ASSERT_NE(title, nullptr);
  EXPECT_LT(settingsBounds(view_->restoreButtons()[0], view_->widget()).origin.x,
            settingsBounds(title, view_->widget()).origin.x);
}

// The page as the settings window shows it, under its title beside the sidebar; choosing another page
// ends it, and with it the page's list.
TEST_F(SettingsArchivedConversationsViewTest, InTheSettingsWindowThePageShowsUnderItsTitleAndEndsWithTheSelection) {
  open(archivedThreads(4));
  view_.reset();
  gtk_window_destroy(window_);

  SettingsNavigationState navigation;
  std::weak_ptr<SettingsArchivedConversationsView> shown;
  const auto root = testing::settingsRootShowingPage(navigation, SettingsPage::archivedConversations, [&] {
    auto view = std::make_shared<SettingsArchivedConversationsView>(makePageModel(), WayfernLanguage::english, archivedViewNow);
    shown = view;
    return SettingsPageContent{view->widget(), view};
  });
  window_ = testing::settingsPageWindow(root->widget(), 1024, 720);
  endPause();
  ASSERT_TRUE(runBoth([&] { return shown.lock() && shown.lock()->rowWidgets().size() == 4u; }));
  picture(GTK_WIDGET(window_), "in-window");

  settingsClick(root->sidebarRow(SettingsPage::general));
  ASSERT_TRUE(runBoth([&] { return shown.expired(); }));
  gtk_window_set_child(window_, nullptr);
}

}  // namespace
}  // namespace wayfern
