// The plugins section in a real window under a virtual display, light or dark as the theme of the run
// says, over the real extension settings handle and plugin model whose runtime is the stand-in as the
// bus's child; clicked by X input. The handle's main thread is the test's own context, turned with GTK's.
#include "app/settings_window/plugins/view/settings_plugin_management_section_view.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/settings_window/controls/settings_detail_scroll_view.hpp"
#include "app/settings_window/controls/settings_selection_menu.hpp"
#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/plugins/view/settings_plugin_marketplace_editor.hpp"
#include "app/settings_window/plugins/view/settings_plugin_section_sheets.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using testing::settingsFindLabel;

bool pluginsDark() { return std::getenv("GTK_THEME") != nullptr; }
std::string pluginsPicture(const std::string& name) {
  return "settings-plugins-" + name + (pluginsDark() ? "-dark.png" : "-light.png");
}

struct PluginFields {
  bool installed = false;
  std::string interface = "{\"capabilities\": []}";
  std::string extra = "";
};

std::string pluginJSON(std::string_view id, const PluginFields& fields = {}) {
  return std::string(R"({"id": ")") + std::string(id) + R"(", "name": ")" + std::string(id) + R"(", "installed": )" +
         (fields.installed ? "true" : "false") +
         R"(, "enabled": true, "installPolicy": "AVAILABLE", "authPolicy": "ON_USE", "source": {"type": "remote"},
            "interface": )" +
         fields.interface + fields.extra + "}";
}

// Three marketplaces: a local one with an installed, an available and a blocked plugin; a remote one with
// a featured plugin and one that asks to sign in on install; the office tools' own. One failed to load.
std::string catalogAnswer(std::string_view designCategory = "Design") {
  return R"({"marketplaces": [
    {"name": "team-tools", "path": "/srv/team-tools", "interface": {"displayName": "Team Tools"}, "plugins": [)" +
         pluginJSON(
             "notes",
             {.installed = true,
              .interface =
                  R"({"displayName": "Meeting Notes", "shortDescription": "Takes notes in meetings and files them.",
                                              "category": "Productivity", "developerName": "Acme", "capabilities": []})",
              .extra = R"(, "version": "1.2.0")"}) +
         "," +
         pluginJSON("sheets", {.interface = R"({"displayName": "Sheet Reader", "category": "Data", "capabilities": [],
              "shortDescription": "Reads the spreadsheets of a folder, finds the columns that hold dates and amounts, sums them per month and writes a short report with a chart for every sheet it read."})"}) +
         "," + pluginJSON("review", {.extra = R"(, "availability": "DISABLED_BY_ADMIN")"}) + R"(]},
    {"name": "community", "plugins": [)" +
         pluginJSON("draw", {.interface = R"({"displayName": "Sketch Pad", "category": ")" +
                                          std::string(designCategory) + R"(", "capabilities": []})"}) +
         "," +
         R"({"id": "lint", "name": "lint", "installed": false, "enabled": true, "installPolicy": "AVAILABLE", "authPolicy": "ON_INSTALL",
             "source": {"type": "remote"}, "interface": {"category": "Code", "capabilities": []}})" +
         R"(]},
    {"name": "office-tools-local", "path": "/srv/office", "plugins": []}],
    "marketplaceLoadErrors": [{"marketplacePath": "/srv/broken/.agents/plugins/marketplace.json", "message": "expected a name"}],
    "featuredPluginIds": ["draw"]})";
}

class SettingsPluginManagementSectionViewTest : public testing::ExtensionSettingsHandleFixture {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run"; }

  ~SettingsPluginManagementSectionViewTest() override {
    if (window_) gtk_window_destroy(window_);
    view_.reset();
    turnFor(50ms);
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
  }

  void show(WayfernLanguage language = WayfernLanguage::english, SettingsPluginSectionPresenters presenters = {}) {
    auto section = std::make_shared<SettingsPluginManagementSection>(SettingsPluginManagementSection::Dependencies{
        .backend = makeHandlePluginSettingsBackend(handle_),
        .officeTools = nullptr,
        .mainExecutor = main_.get_executor(),
        .clock = &clock_,
        .launchState = AgentRuntimeLaunchState::ready(VadedAppServerProcessIdentity{})});
    view_ = std::make_unique<SettingsPluginManagementSectionView>(section, main_.get_executor(), language,
                                                                  std::move(presenters));
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 720, 900);
    auto scroll = std::make_shared<SettingsDetailScrollView>();
    gtk_widget_add_css_class(scroll->widget(), "settings-canvas");
    scroll->append(view_->widget());
    gtk_window_set_child(window_, scroll->widget());
    testing::settingsShow(window_);
  }

  bool turnUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      main_.restart();
      const bool ran = main_.poll() > 0;
      if (!g_main_context_iteration(nullptr, FALSE) && !ran) std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  void turnFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    (void)turnUntil([&] { return std::chrono::steady_clock::now() >= end; });
  }
  void click(GtkWidget* widget) {
    turnFor(150ms);
    testing::settingsClick(widget);
  }
  // The stand-in's cue: a "model/list" on a channel of the test's own, which the rules answer by releasing
  // what they hold.
  void cue() {
    const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
    ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::modelList, json("{}"), channel->id(), std::nullopt,
                                           deadlineIn(30s), std::nullopt)));
  }
  const SettingsPluginManagementModel& model() const { return *view_->section()->model(); }
  bool modelIdle() const { return !model().isLoading() && !model().isAutomaticallyUpdating(); }
  // After the first show: the first read, the upgrade and the forced read.
  void awaitFirstRefresh() {
    ASSERT_TRUE(turnUntil([&] { return standInReceivedCount(R"("method":"plugin/list")") >= 2 && modelIdle(); }));
    turnFor(150ms);
  }
  std::vector<testing::LoggedEvent> logged(std::string_view name) const {
    std::vector<testing::LoggedEvent> found;
    for (const auto& event : analytics_->callsOf<testing::LoggedEvent>()) {
      if (event.name == name) found.push_back(event);
    }
    return found;
  }
  static std::string parameter(const testing::LoggedEvent& event, const std::string& name) {
    const auto found = event.parameters.find(name);
    return found == event.parameters.end() ? "" : *found->second.ifString();
  }
  static bool shown(GtkWidget* widget) { return widget && gtk_widget_get_mapped(widget); }
  // The list narrowed by a search, then whole again, each as drawn after its keystroke.
  void searchAndClearPictures(const std::string& prefix) {
    gtk_editable_set_text(GTK_EDITABLE(view_->parts().search), "sheet");
    ASSERT_TRUE(turnUntil([&] { return view_->availableRow("community::draw") == nullptr; }));
    ASSERT_TRUE(shown(view_->availableRow("team-tools::sheets")));
    turnFor(150ms);
    platform::testing::saveWidgetPicture(GTK_WIDGET(window_), pluginsPicture(prefix + "searched"));
    gtk_editable_set_text(GTK_EDITABLE(view_->parts().search), "");
    ASSERT_TRUE(turnUntil([&] { return shown(view_->availableRow("community::draw")); }));
    turnFor(150ms);
    platform::testing::saveWidgetPicture(GTK_WIDGET(window_), pluginsPicture(prefix + "cleared"));
  }
  static std::string text(const SettingsText& key) { return settingsText(key, WayfernLanguage::english); }
  static GtkWidget* named(GtkWidget* root, std::string_view name) {
    if (gtk_widget_get_name(root) == name && gtk_widget_get_visible(root)) return root;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
      if (GtkWidget* found = named(child, name)) return found;
    }
    return nullptr;
  }

  testing::ScopedRecordingClient analytics_;
  std::unique_ptr<SettingsPluginManagementSectionView> view_;
  GtkWindow* window_ = nullptr;
};

TEST_F(SettingsPluginManagementSectionViewTest, ScreenshotsListTheCatalogInItsCards) {
  startWith(R"({"extensions": {"pluginAnswers": {"plugin/list": )" + catalogAnswer() + R"(}}, "rules": [
    {"on": "request", "method": "plugin/list", "times": 1, "do": [{"op": "hold", "label": "first"}]},
    {"on": "request", "method": "model/list", "do": [{"op": "respond"}, {"op": "release", "label": "first"}]}]})");
  show();
  // Until the first answer: the installed card's progress, the other cards' headers and footers only.
  ASSERT_TRUE(turnUntil([&] { return shown(view_->parts().installedLoading); }));
  const auto& parts = view_->parts();
  EXPECT_FALSE(shown(parts.availableBody));
  EXPECT_FALSE(shown(parts.marketplacesBody));
  EXPECT_FALSE(gtk_widget_get_sensitive(parts.availableRefresh));
  EXPECT_FALSE(gtk_widget_get_sensitive(parts.add));
  EXPECT_FALSE(shown(parts.loadErrorsCard));
  EXPECT_FALSE(shown(parts.failureCard));
  EXPECT_NE(settingsFindLabel(parts.installedLoading, text(kSettingsExtensionsLoading)), nullptr);
  turnFor(200ms);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), pluginsPicture("loading"));

  ASSERT_TRUE(turnUntil([&] { return standInReceivedCount(R"("method":"plugin/list")") == 1; }));
  cue();
  awaitFirstRefresh();
  // The automatic update: the first read, then the upgrade and a forced read.
  const auto lists = receivedParams("plugin/list");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(receivedParams("marketplace/upgrade").size(), 1u);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), pluginsPicture("listed"));

  EXPECT_FALSE(shown(parts.installedLoading));
  GtkWidget* notes = view_->installedRow("team-tools::notes");
  ASSERT_TRUE(shown(notes));
  EXPECT_NE(settingsFindLabel(notes, "Meeting Notes"), nullptr);
  EXPECT_NE(settingsFindLabel(notes, "team-tools \u00B7 Productivity \u00B7 Acme \u00B7 1.2.0"), nullptr);
  EXPECT_NE(settingsFindLabel(notes, text(kSettingsExtensionsPluginsInstalled)), nullptr);
  EXPECT_EQ(view_->availableRow("team-tools::notes"), nullptr);
  // Available: featured first, each row its own controls.
  GtkWidget* draw = view_->availableRow("community::draw");
  ASSERT_TRUE(shown(draw));
  EXPECT_EQ(gtk_widget_get_prev_sibling(draw), parts.availableEmpty);
  EXPECT_FALSE(shown(parts.availableEmpty));
  EXPECT_NE(settingsFindLabel(draw, text(kSettingsExtensionsPluginsFeatured)), nullptr);
  GtkWidget* review = view_->availableRow("team-tools::review");
  ASSERT_TRUE(shown(review));
  EXPECT_NE(settingsFindLabel(review, text(kSettingsExtensionsPluginsBlockedAdministrator)), nullptr);
  EXPECT_FALSE(gtk_widget_get_sensitive(named(review, "settingsPluginInstall")));
  EXPECT_TRUE(gtk_widget_get_sensitive(named(review, "settingsPluginDetails")));
  EXPECT_NE(settingsFindLabel(view_->availableRow("community::lint"),
                              text(kSettingsExtensionsPluginsAuthenticationOnInstall)),
            nullptr);
  GtkWidget* description =
      settingsFindLabel(view_->availableRow("team-tools::sheets"),
                        "Reads the spreadsheets of a folder, finds the columns that hold dates and amounts, sums them "
                        "per month and writes a short report with a chart for every sheet it read.");
  ASSERT_NE(description, nullptr);
  EXPECT_LE(pango_layout_get_line_count(gtk_label_get_layout(GTK_LABEL(description))), 2);
  // Marketplaces in the catalog's order with their trailing elements.
  GtkWidget* team = view_->marketplaceRow("team-tools");
  ASSERT_TRUE(shown(team));
  EXPECT_NE(settingsFindLabel(team, "Team Tools"), nullptr);
  EXPECT_NE(settingsFindLabel(team, "3 plugins"), nullptr);
  EXPECT_TRUE(shown(named(team, "settingsMarketplaceRemove")));
  EXPECT_NE(settingsFindLabel(view_->marketplaceRow("community"), text(kSettingsExtensionsPluginsRemoteCatalog)),
            nullptr);
  EXPECT_EQ(named(view_->marketplaceRow("office-tools-local"), "settingsMarketplaceRemove"), nullptr);
  // The failed marketplace in the fourth card and the orange notice in the second.
  EXPECT_TRUE(shown(parts.loadErrorsCard));
  EXPECT_TRUE(shown(parts.partialFailure));
  GtkWidget* path = settingsFindLabel(parts.loadErrorsCard, "/srv/broken/.agents/plugins/marketplace.json");
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(gtk_label_get_selectable(GTK_LABEL(path)));
  EXPECT_FALSE(shown(parts.failureCard));
  EXPECT_TRUE(gtk_widget_get_sensitive(parts.add));
  searchAndClearPictures("");

  // Right to left, in Arabic.
  gtk_window_destroy(std::exchange(window_, nullptr));
  view_.reset();
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  show(WayfernLanguage::arabic);
  ASSERT_TRUE(turnUntil([&] { return shown(view_->availableRow("community::draw")) && modelIdle(); }));
  turnFor(200ms);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), pluginsPicture("rtl"));
  searchAndClearPictures("rtl-");
}

// The category menu's item for `title`, chosen as a person does.
void choose(const SettingsPluginManagementSectionView& view, const std::string& title) {
  const auto& items = view.categoryMenu()->view().items();
  for (GtkWidget* item : items) {
    if (settingsFindLabel(item, title)) {
      g_signal_emit_by_name(item, "clicked");
      return;
    }
  }
  ADD_FAILURE() << "no category item " << title;
}

TEST_F(SettingsPluginManagementSectionViewTest, SearchCategoryInstallAndDetailsActOnTheRows) {
  startWith(R"({"extensions": {"pluginAnswers": {"plugin/list": )" + catalogAnswer() + R"(,
      "plugin/read": {"plugin": {"skills": [], "mcpServers": [], "apps": [], "hooks": [], "summary": )" +
            pluginJSON("draw") + R"(}},
      "plugin/install": {"appsNeedingAuth": [], "authPolicy": "ON_USE"}}}})");
  std::vector<std::string> presented;
  std::function<void()> dismissSheet;
  show(WayfernLanguage::english, {.presentDetail = [&](GtkWidget*, const AgentPluginSummary& plugin,
                                                       std::shared_ptr<SettingsPluginManagementModel>,
                                                       std::function<void()> dismiss) -> std::shared_ptr<void> {
                                    presented.push_back(plugin.id());
                                    dismissSheet = std::move(dismiss);
                                    return std::make_shared<int>(0);
                                  },
                                  .makeIcon = {}});
  awaitFirstRefresh();
  const auto& parts = view_->parts();

  // The search narrows the available list at once; the installed list stays.
  gtk_editable_set_text(GTK_EDITABLE(parts.search), "  SHEET ");
  ASSERT_TRUE(turnUntil([&] { return view_->availableRow("community::draw") == nullptr; }));
  EXPECT_TRUE(shown(view_->availableRow("team-tools::sheets")));
  EXPECT_TRUE(shown(view_->installedRow("team-tools::notes")));
  gtk_editable_set_text(GTK_EDITABLE(parts.search), "nothing like it");
  ASSERT_TRUE(turnUntil([&] { return shown(parts.availableEmpty); }));
  EXPECT_NE(settingsFindLabel(parts.availableEmpty, text(kSettingsExtensionsPluginsSearchEmpty)), nullptr);
  gtk_editable_set_text(GTK_EDITABLE(parts.search), "");
  ASSERT_TRUE(turnUntil([&] { return shown(view_->availableRow("community::draw")); }));

  // A category, then all of them again, each logged once with its filter.
  choose(*view_, "Design");
  ASSERT_TRUE(turnUntil([&] { return view_->availableRow("team-tools::sheets") == nullptr; }));
  EXPECT_TRUE(shown(view_->availableRow("community::draw")));
  choose(*view_, text(kSettingsExtensionsPluginsCategoryAll));
  ASSERT_TRUE(turnUntil([&] { return shown(view_->availableRow("team-tools::sheets")); }));
  const auto selections = logged("plugin_category_selected");
  ASSERT_EQ(selections.size(), 2u);
  EXPECT_EQ(parameter(selections[0], "filter"), "category");
  EXPECT_EQ(parameter(selections[1], "filter"), "all");

  // Install from a row: logged with the plugin's attributes, sent, the row busy meanwhile.
  click(named(view_->availableRow("community::lint"), "settingsPluginInstall"));
  ASSERT_TRUE(turnUntil([&] { return receivedParams("plugin/install").size() == 1; }));
  const auto installs = logged("plugin_install_clicked");
  ASSERT_EQ(installs.size(), 1u);
  EXPECT_EQ(parameter(installs[0], "source"), "list");
  EXPECT_EQ(parameter(installs[0], "plugin_id"), "lint");
  EXPECT_EQ(parameter(installs[0], "surface"), "settings");
  ASSERT_TRUE(turnUntil([&] { return model().pendingPluginIDs().empty() && modelIdle(); }));

  // Details: logged, the sheet presented for the plugin and its detail read; closing it clears the selection.
  click(named(view_->availableRow("community::draw"), "settingsPluginDetails"));
  ASSERT_TRUE(turnUntil([&] { return receivedParams("plugin/read").size() == 1 && model().detail().has_value(); }));
  EXPECT_EQ(presented, std::vector<std::string>{"community::draw"});
  ASSERT_EQ(logged("plugin_details_clicked").size(), 1u);
  EXPECT_EQ(parameter(logged("plugin_details_clicked")[0], "plugin_id"), "draw");
  EXPECT_EQ(view_->section()->selectedPlugin()->id(), "community::draw");
  dismissSheet();
  EXPECT_FALSE(view_->section()->selectedPlugin());
}

TEST_F(SettingsPluginManagementSectionViewTest, TheEditorAddsAMarketplaceAndARemovalIsConfirmedFirst) {
  startWith(R"({"extensions": {"pluginAnswers": {"plugin/list": )" + catalogAnswer() + "}}}");
  show();
  awaitFirstRefresh();

  click(view_->parts().add);
  ASSERT_TRUE(turnUntil([&] { return view_->editorSheet() && gtk_widget_get_mapped(view_->editorSheet()->window()); }));
  EXPECT_EQ(logged("marketplace_add_clicked").size(), 1u);
  const auto& editor = view_->editorSheet()->editor().controls();
  EXPECT_FALSE(gtk_widget_get_sensitive(editor.save));
  gtk_editable_set_text(GTK_EDITABLE(editor.source), " ");
  EXPECT_TRUE(gtk_widget_get_sensitive(editor.save)) << "a source of one space may be saved";
  gtk_editable_set_text(GTK_EDITABLE(editor.source), "src");
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(editor.sparsePaths)), "a\n\nb,c\n", -1);
  turnFor(150ms);
  platform::testing::saveWidgetPicture(view_->editorSheet()->window(), pluginsPicture("editor"));
  click(editor.save);
  ASSERT_TRUE(turnUntil([&] { return view_->editorSheet() == nullptr; })) << "a successful add closes the editor";
  EXPECT_EQ(logged("marketplace_save_clicked").size(), 1u);
  EXPECT_EQ(receivedParams("marketplace/add"),
            std::vector{json(R"({"source": "src", "refName": null, "sparsePaths": ["a", "b,c"]})")});

  // Remove asks first; cancelling removes nothing.
  ASSERT_TRUE(turnUntil([&] { return modelIdle() && model().pendingMarketplaceNames().empty(); }));
  click(named(view_->marketplaceRow("team-tools"), "settingsMarketplaceRemove"));
  ASSERT_TRUE(turnUntil([&] { return view_->removalDialog() != nullptr; }));
  EXPECT_EQ(logged("marketplace_remove_clicked").size(), 1u);
  gtk_dialog_response(GTK_DIALOG(view_->removalDialog()), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(turnUntil([&] { return !view_->section()->pendingMarketplaceRemoval(); }));
  EXPECT_EQ(view_->removalDialog(), nullptr);
  click(named(view_->marketplaceRow("team-tools"), "settingsMarketplaceRemove"));
  ASSERT_TRUE(turnUntil([&] { return view_->removalDialog() != nullptr; }));
  gtk_dialog_response(GTK_DIALOG(view_->removalDialog()), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(turnUntil([&] { return receivedParams("marketplace/remove").size() == 1; }));
  EXPECT_EQ(logged("marketplace_remove_confirmed").size(), 1u);
  EXPECT_FALSE(view_->section()->pendingMarketplaceRemoval());
}

TEST_F(SettingsPluginManagementSectionViewTest, ACategoryARefreshNoLongerOffersReturnsToAllCategories) {
  startWith(R"({"extensions": {"pluginAnswers": {"plugin/list": )" + catalogAnswer() + R"(}}, "rules": [
    {"on": "request", "method": "plugin/list", "times": 1, "do": [{"op": "respond", "result": )" +
            catalogAnswer() + R"(}]},
    {"on": "request", "method": "plugin/list", "times": 1, "do": [{"op": "hold", "label": "forced"}]},
    {"on": "request", "method": "model/list", "do": [{"op": "respond"},
      {"op": "release", "label": "forced", "result": )" +
            catalogAnswer("Art") + "}]}]}");
  show();
  ASSERT_TRUE(
      turnUntil([&] { return standInReceivedCount(R"("method":"plugin/list")") == 2 && view_->categoryMenu(); }));
  turnFor(100ms);
  choose(*view_, "Design");
  ASSERT_TRUE(turnUntil([&] { return view_->section()->selectedPluginCategory() == "Design"; }));
  // A search the new catalog answers differently: "art" is in a description, and in the new category.
  gtk_editable_set_text(GTK_EDITABLE(view_->parts().search), "art");
  turnFor(100ms);
  EXPECT_FALSE(shown(view_->availableRow("community::draw")));
  cue();
  ASSERT_TRUE(turnUntil([&] { return modelIdle() && view_->section()->selectedPluginCategory().empty(); }));
  turnFor(100ms);
  EXPECT_NE(settingsFindLabel(view_->categoryMenu()->widget(), text(kSettingsExtensionsPluginsCategoryAll)), nullptr);
  EXPECT_TRUE(shown(view_->availableRow("team-tools::sheets")));
  EXPECT_TRUE(shown(view_->availableRow("community::draw"))) << "searched in the new catalog";
  EXPECT_EQ(view_->section()->content().available.list->categories,
            (std::vector<std::string>{"Art", "Code", "Data"}));
  EXPECT_EQ(logged("plugin_category_selected").size(), 1u) << "the reset is not logged";
}

}  // namespace
}  // namespace wayfern
