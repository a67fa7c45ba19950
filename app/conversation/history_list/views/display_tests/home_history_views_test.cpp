// The shared history pieces drawn by GTK under a virtual display: the row's backgrounds, the search
// field's placeholder and edits, the action menu's one entry, the recent section's states and actions;
// screenshots of all of them in the light and the dark appearance (CT_SCREENSHOT_DIR).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/conversation/history_list/views/home_history_palette.hpp"
#include "app/conversation/history_list/views/home_history_search_field.hpp"
#include "app/conversation/history_list/views/home_history_thread_action_menu.hpp"
#include "app/conversation/history_list/views/home_history_thread_row.hpp"
#include "app/conversation/history_list/views/home_recent_threads_section.hpp"
#include "app/conversation/history_list/views/home_thread_application_icon.hpp"
#include "app/shared_ui/style/gtk_system_colors.hpp"
#include "app/shared_ui/style/display_tests/testing/rendered_widget.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "platform/desktop/testing/screen_picture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono;

const sys_seconds kNow = sys_days{2026y / March / 10} + 12h;
const HomeThreadTimestampLocale kEnglish{WayfernLanguage::english, "en", "UTC"};

ConversationHistorySummary summary(std::string id, std::optional<std::string> name, std::string preview,
                                   seconds age, std::optional<std::string> application = std::nullopt) {
  auto resolution = application ? ConversationHistoryTargetApplicationResolution::identified(
                                      *ConversationHistoryApplicationIdentifier::init(*application))
                                : ConversationHistoryTargetApplicationResolution::unidentified();
  return {testing::thread(id), resolution, std::move(name), std::move(preview), kNow - age,
          ConversationHistoryThreadStatus::idle()};
}

HomeThreadTimestampLabel::Now fixedNow() {
  return [] { return system_clock::time_point(kNow); };
}

class HomeHistoryViewsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    gtk_init();
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", GetParam() ? TRUE : FALSE, nullptr);
    installHomeHistoryStyle();
    window_ = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window_), 360, -1);
  }
  void TearDown() override { gtk_window_destroy(GTK_WINDOW(window_)); }

  std::string shot(const char* name) const { return std::string(name) + (GetParam() ? "-dark.png" : "-light.png"); }
  GdkRGBA background() const {
    const auto colour = GtkSystemColors::resolve(homeHistoryPalette(GtkSystemColors::currentColorScheme()).background);
    return {static_cast<float>(colour.red), static_cast<float>(colour.green), static_cast<float>(colour.blue), 1};
  }
  testing::RenderedPixels show(GtkWidget* content, const char* name) {
    if (gtk_window_get_child(GTK_WINDOW(window_)) != content) gtk_window_set_child(GTK_WINDOW(window_), content);
    // A rebuilt content is laid out and drawn again before it is read back.
    for (int frame = 0; frame < 10; ++frame) {
      gtk_widget_queue_draw(content);
      while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
      g_usleep(10'000);
    }
    return testing::renderShownWidget(window_, content, background(), shot(name).c_str());
  }

  GtkWidget* window_ = nullptr;
};

TEST_P(HomeHistoryViewsTest, RowsShowSelectedOverHoveredOverNone) {
  auto* list = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  auto* search = HomeHistorySearchField::make({});
  gtk_box_append(GTK_BOX(list), search);
  struct Row {
    ConversationHistorySummary thread;
    bool selected;
    bool hovered;
  };
  std::vector<GtkWidget*> rows;
  for (const auto& [thread, selected, hovered] :
       {Row{summary("a", "Plan the release", "", 30s), true, true},
        Row{summary("b", std::nullopt, "\n\nFix the flaky test\nmore", 5min, "org.gnome.TextEditor"), false, true},
        Row{summary("c", std::nullopt, "", 2h), false, false}}) {
    auto* row = HomeHistoryThreadRow::make(thread, selected, kEnglish, fixedNow());
    HomeHistoryThreadRow::of(row)->setHovering(hovered);
    rows.push_back(row);
    gtk_box_append(GTK_BOX(list), row);
  }
  const auto pixels = show(list, "home-history-rows");

  const auto* selectedAndHovered = HomeHistoryThreadRow::of(rows[0]);
  EXPECT_TRUE(gtk_widget_has_css_class(rows[0], "selected"));
  EXPECT_FALSE(gtk_widget_has_css_class(rows[0], "hovered")) << "the selected background wins";
  EXPECT_TRUE(gtk_widget_has_css_class(rows[1], "hovered"));
  EXPECT_FALSE(gtk_widget_has_css_class(rows[2], "selected") || gtk_widget_has_css_class(rows[2], "hovered"));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(selectedAndHovered->titleLabel())), "Plan the release");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(HomeHistoryThreadRow::of(rows[1])->titleLabel())), "Fix the flaky test");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(HomeHistoryThreadRow::of(rows[2])->titleLabel())), "Untitled conversation");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(selectedAndHovered->timeLabel())), "Just now");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(HomeHistoryThreadRow::of(rows[1])->timeLabel())), "5 minutes ago");

  // Pixels inside each row, clear of its texts: three different backgrounds, the plain one the list's.
  const auto at = [&](GtkWidget* row) {
    graphene_point_t inside{};
    const graphene_point_t corner{static_cast<float>(gtk_widget_get_width(row) - 6), 4};
    EXPECT_TRUE(gtk_widget_compute_point(row, list, &corner, &inside));
    return pixels.rgb(static_cast<int>(inside.x), static_cast<int>(inside.y));
  };
  EXPECT_NE(at(rows[0]), at(rows[1]));
  EXPECT_NE(at(rows[1]), at(rows[2]));
  const auto plain = background();
  const auto byte = [](float channel) { return static_cast<std::uint32_t>(std::lround(channel * 255)); };
  EXPECT_EQ(at(rows[2]), (byte(plain.red) << 16) | (byte(plain.green) << 8) | byte(plain.blue));
  EXPECT_TRUE(HomeThreadApplicationIcon::of(HomeHistoryThreadRow::of(rows[2])->icon()) != nullptr);
  EXPECT_FALSE(HomeThreadApplicationIcon::of(HomeHistoryThreadRow::of(rows[2])->icon())->showsApplicationIcon());
}

TEST_P(HomeHistoryViewsTest, AnApplicationsIconShowsWhereItCanBeDrawnAndThePlaceholderElsewhere) {
  struct Case {
    const char* application;
    bool showsIcon;
  };
  const std::vector<Case> cases{
      {"chromium", true},                  // Debian's entry, its icon in the hicolor theme
      {"ct.test.MissingIconName", false},  // an entry naming an icon no theme has
      {"ct.test.MissingIconFile", false},  // an entry naming a file that is not there
      {"ct.test.NotInstalled", false},     // no entry at all
  };
  auto* list = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  std::vector<GtkWidget*> rows;
  for (const auto& [application, showsIcon] : cases) {
    rows.push_back(HomeHistoryThreadRow::make(summary(fmt::format("t{}", rows.size()), application, "", 1min, application),
                                              false, kEnglish, fixedNow()));
    gtk_box_append(GTK_BOX(list), rows.back());
  }
  show(list, "home-history-row-icons");
  for (std::size_t index = 0; index < cases.size(); ++index) {
    auto* icon = HomeThreadApplicationIcon::of(HomeHistoryThreadRow::of(rows[index])->icon());
    EXPECT_EQ(icon->showsApplicationIcon(), cases[index].showsIcon) << cases[index].application;
    EXPECT_EQ(gtk_widget_has_css_class(icon->widget(), "home-thread-icon-placeholder"), !cases[index].showsIcon)
        << cases[index].application;
  }
}

TEST_P(HomeHistoryViewsTest, SearchFieldReportsEveryEditAndShowsItsPlaceholder) {
  std::vector<std::string> terms;
  auto* field = HomeHistorySearchField::make([&](const std::string& term) { terms.push_back(term); });
  show(field, "home-history-search-empty");
  auto* search = HomeHistorySearchField::of(field);
  EXPECT_STREQ(gtk_text_get_placeholder_text(GTK_TEXT(search->text())), "Search");
  EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(search->text())), GTK_ACCESSIBLE_ROLE_SEARCH_BOX)
      << "assistive technology reads the field as an entry";
  gtk_widget_grab_focus(search->text());
  for (const char* typed : {"p", "l", "a"}) {
    int end = -1;
    gtk_editable_insert_text(GTK_EDITABLE(search->text()), typed, -1, &end);
  }
  EXPECT_EQ(terms, (std::vector<std::string>{"p", "pl", "pla"}));
  show(field, "home-history-search-typed");
}

TEST_P(HomeHistoryViewsTest, ActionMenuOffersOneEntryEnabledByItsInputs) {
  struct Case {
    HomeHistoryThreadActionMenuInputs inputs;
    const char* label;
    bool enabled;
  };
  int archived = 0, restored = 0;
  const auto archive = [&] { ++archived; };
  const auto restore = [&] { ++restored; };
  for (const auto& [inputs, label, enabled] : {
           Case{{false, false, true, archive, restore}, "Archive", true},
           Case{{false, false, false, archive, restore}, "Archive", false},
           Case{{false, true, true, archive, restore}, "Archive", false},
           Case{{true, false, false, archive, restore}, "Restore", true},
           Case{{true, true, true, archive, restore}, "Restore", false},
       }) {
    auto* popover = HomeHistoryThreadActionMenu::make(inputs);
    auto* entry = HomeHistoryThreadActionMenu::of(popover)->entry();
    auto* content = gtk_button_get_child(GTK_BUTTON(entry));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_widget_get_last_child(content))), label);
    EXPECT_EQ(gtk_widget_get_sensitive(entry), enabled) << label;
    if (enabled) g_signal_emit_by_name(entry, "clicked");
    g_object_ref_sink(popover);
    g_object_unref(popover);
  }
  EXPECT_EQ(archived, 1);
  EXPECT_EQ(restored, 1);

  // Shown at a row, as the host attaches it.
  auto* anchor = HomeHistoryThreadRow::make(summary("a", "Plan the release", "", 30s), false, kEnglish, fixedNow());
  auto* popover = HomeHistoryThreadActionMenu::make({false, false, true, archive, restore});
  gtk_widget_set_parent(popover, anchor);
  show(anchor, "home-history-row-with-menu");
  gtk_popover_popup(GTK_POPOVER(popover));
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_TRUE(gtk_widget_get_mapped(popover));
  // The popover is a surface of its own: the whole screen shows it over its row.
  if (const char* directory = std::getenv("CT_SCREENSHOT_DIR")) {
    EXPECT_TRUE(platform::testing::saveScreenPicture(std::filesystem::path(directory) / shot("home-history-menu-screen")));
  }
  gtk_popover_popdown(GTK_POPOVER(popover));
  gtk_widget_unparent(popover);
}

TEST_P(HomeHistoryViewsTest, RecentSectionShowsItsStatesAndCallsItsActions) {
  std::vector<std::string> calls;
  const auto ready = AgentRuntimeLaunchState::starting();
  const std::vector<ConversationHistorySummary> threads{summary("a", "Plan the release", "", 30s),
                                                        summary("b", std::nullopt, "\n\nHello\nWorld", 20min),
                                                        summary("c", std::nullopt, "\n\n", 3h)};
  auto* card = HomeRecentThreadsSection::make(
      {HomeThreadCollectionState::ready(), ready, threads},
      {.openThread = [&](const ThreadID& id) { calls.push_back("open " + id.rawValue()); },
       .viewAll = [&] { calls.push_back("view all"); },
       .retry = [&] { calls.push_back("retry"); }},
      kEnglish);
  auto* section = HomeRecentThreadsSection::of(card);
  gtk_widget_set_size_request(card, 560, -1);
  show(card, "home-recent-rows");
  ASSERT_EQ(section->rowButtons().size(), 3u);
  g_signal_emit_by_name(section->rowButtons()[1], "clicked");
  g_signal_emit_by_name(section->viewAllLink(), "clicked");

  using Content = HomeRecentThreadsSection::Content;
  struct Case {
    HomeThreadCollectionState state;
    AgentRuntimeLaunchState launch;
    std::vector<ConversationHistorySummary> rows;
    Content content;
    bool viewAll;
    const char* name;
  };
  const auto failure = HomeThreadCollectionState::failed(ConversationHistoryCatalogFailure::queryNotLoaded());
  for (const auto& [state, launch, rows, content, viewAll, name] : {
           Case{HomeThreadCollectionState::ready(), ready, {}, Content::empty, false, "home-recent-empty"},
           Case{HomeThreadCollectionState::loading(), ready, threads, Content::loading, true, "home-recent-loading"},
           Case{failure, ready, threads, Content::failed, true, "home-recent-failed"},
           Case{HomeThreadCollectionState::loading(), AgentRuntimeLaunchState::stopped(), threads, Content::disabledRows,
                true, "home-recent-runtime-stopped"},
       }) {
    section->update({state, launch, rows});
    show(card, name);
    EXPECT_EQ(section->content(), content) << name;
    EXPECT_EQ(gtk_widget_get_visible(section->viewAllLink()), viewAll) << name;
    if (content == Content::disabledRows) {
      for (auto* row : section->rowButtons()) EXPECT_FALSE(gtk_widget_get_sensitive(row));
    }
    if (content == Content::failed) g_signal_emit_by_name(section->retryButton(), "clicked");
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"open b", "view all", "retry"}));
}

INSTANTIATE_TEST_SUITE_P(Appearances, HomeHistoryViewsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& appearance) { return appearance.param ? "dark" : "light"; });

}  // namespace
}  // namespace wayfern
