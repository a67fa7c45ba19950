// The conversation window's history column drawn with the shared history pieces: its rows are the shared
// history rows, recycled as the list scrolls and rebinds, with the selection shown and told to assistive
// technology; its texts are the shared home catalog's in the interface language.
#include <gdk/x11/gdkx.h>

#include <cstdlib>

#include "app/conversation/history_list/home_text.hpp"
#include "app/conversation/history_list/views/home_history_thread_row.hpp"
#include "app/conversation/window/display_tests/conversation_window_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::containsLabel;
using testing::kEmptyListRule;
using testing::runMainLoopFor;
using testing::runMainLoopUntil;
using testing::windowPageRule;

using ConversationWindowHistoryRowsTest = testing::ConversationWindowViewTest;

void collectRows(GtkWidget* widget, std::vector<HomeHistoryThreadRow*>& rows) {
  if (auto* row = HomeHistoryThreadRow::of(widget); row && gtk_widget_get_mapped(widget)) rows.push_back(row);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    collectRows(child, rows);
  }
}

// The shown rows by title.
std::map<std::string, HomeHistoryThreadRow*> shownRows(GtkWidget* list) {
  std::vector<HomeHistoryThreadRow*> rows;
  collectRows(list, rows);
  std::map<std::string, HomeHistoryThreadRow*> byTitle;
  for (auto* row : rows) byTitle[gtk_label_get_text(GTK_LABEL(row->titleLabel()))] = row;
  return byTitle;
}

// The height of the row's background, its padding included.
int drawnHeight(GtkWidget* widget) {
  graphene_rect_t bounds;
  if (!gtk_widget_compute_bounds(widget, widget, &bounds)) return 0;
  return static_cast<int>(bounds.size.height);
}

// The pointer over the middle of `widget`, moved by X input as a person moves it.
void movePointerOver(GtkWidget* widget) {
  GtkNative* native = gtk_widget_get_native(widget);
  graphene_rect_t bounds;
  ASSERT_TRUE(gtk_widget_compute_bounds(widget, GTK_WIDGET(native), &bounds));
  double dx = 0, dy = 0;
  gtk_native_get_surface_transform(native, &dx, &dy);
  const auto command = fmt::format("/usr/bin/xdotool mousemove --window {} {} {}",
                                   gdk_x11_surface_get_xid(gtk_native_get_surface(native)),
                                   static_cast<int>(bounds.origin.x + bounds.size.width / 2 + dx),
                                   static_cast<int>(bounds.origin.y + bounds.size.height / 2 + dy));
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

bool isSelectedForAssistiveTechnology(HomeHistoryThreadRow* row) {
  return gtk_test_accessible_has_state(GTK_ACCESSIBLE(row->widget()), GTK_ACCESSIBLE_STATE_SELECTED);
}

TEST_F(ConversationWindowHistoryRowsTest, RowsAreTheSharedHistoryRowsAndShowTheSelectionAsItMoves) {
  openWindow({windowPageRule(0, 3, std::nullopt)});
  GtkWidget* list = view_->historyList().listView();
  ASSERT_TRUE(runMainLoopUntil([&] {
    const auto rows = shownRows(list);
    return rows.size() == 3 && std::ranges::all_of(rows, [](const auto& shown) { return gtk_widget_get_height(shown.second->widget()) > 0; });
  })) << "three rows laid out";
  for (const auto& [title, row] : shownRows(list)) {
    EXPECT_FALSE(row->isSelected()) << title;
    EXPECT_FALSE(gtk_label_get_text(GTK_LABEL(row->timeLabel()))[0] == '\0') << title << " shows its time";
    EXPECT_EQ(drawnHeight(row->widget()), 54) << title << ": a one-line row is its minimum height";
  }

  for (const char* chosen : {"Thread 1", "Thread 2"}) {
    view_->historyList().activate(chosen == std::string("Thread 1") ? 1 : 2);
    ASSERT_TRUE(runMainLoopUntil([&] { return shownRows(list)[chosen]->isSelected(); })) << chosen;
    for (const auto& [title, row] : shownRows(list)) {
      const bool selected = title == chosen;
      EXPECT_EQ(row->isSelected(), selected) << title << " with " << chosen << " chosen";
      EXPECT_EQ(gtk_widget_has_css_class(row->widget(), "selected"), selected) << title;
      EXPECT_EQ(isSelectedForAssistiveTechnology(row), selected) << title;
    }
  }

  // The pointer over another row lights it as hovered; the chosen one stays the selected one.
  movePointerOver(shownRows(list)["Thread 0"]->widget());
  ASSERT_TRUE(runMainLoopUntil([&] { return shownRows(list)["Thread 0"]->isHovering(); })) << "the pointer never reached the row";
  runMainLoopFor(200ms);
  const auto rows = shownRows(list);
  EXPECT_TRUE(gtk_widget_has_css_class(rows.at("Thread 0")->widget(), "hovered"));
  EXPECT_FALSE(rows.at("Thread 0")->isSelected()) << "hovering selects nothing";
  EXPECT_TRUE(rows.at("Thread 2")->isSelected());
  EXPECT_EQ(model_->selectedThreadID()->rawValue(), "thread-2");
}

TEST_F(ConversationWindowHistoryRowsTest, InArabicTheColumnShowsTheSharedHomeTextsAndRebindsItsRows) {
  // One thread without a name or preview (its title is the untitled text), then an empty search result.
  openWindow({R"({"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "respond", "result": {"data": [)"
              R"({"id": "thread-1", "cwd": "/home/user", "preview": "", "recencyAt": 100000, "status": {"type": "idle"}}],)"
              R"( "nextCursor": null}}]})",
              kEmptyListRule});
  GtkWidget* list = view_->historyList().listView();
  const auto english = homeText("home.thread.untitled", WayfernLanguage::english);
  ASSERT_TRUE(runMainLoopUntil([&] { return shownRows(list).contains(english); }));

  view_->setLanguage(WayfernLanguage::arabic);
  const auto arabic = homeText("home.thread.untitled", WayfernLanguage::arabic);
  ASSERT_NE(arabic, english);
  EXPECT_TRUE(runMainLoopUntil([&] { return shownRows(list).contains(arabic); })) << "the recycled row shows the new title";
  EXPECT_EQ(shownRows(list).size(), 1u);
  EXPECT_EQ(gtk_text_get_placeholder_text(GTK_TEXT(searchText())), homeText("home.history.search", WayfernLanguage::arabic));

  gtk_editable_set_text(GTK_EDITABLE(searchText()), "nothing like it");
  EXPECT_TRUE(runMainLoopUntil([&] {
    return containsLabel(view_->historyList().stateOverlay(), homeText("home.history.noMatches", WayfernLanguage::arabic));
  }));
  gtk_editable_set_text(GTK_EDITABLE(searchText()), "");
  EXPECT_TRUE(runMainLoopUntil([&] {
    return containsLabel(view_->historyList().stateOverlay(), homeText("home.history.empty", WayfernLanguage::arabic));
  }));
}

}  // namespace
}  // namespace wayfern
