// The MCP section's view in a real window under a virtual display, over the real extension settings
// handle, the bus and the stand-in runtime: the rows in each status, the enabled switch and the delete
// confirmation reaching the runtime's configuration, the sign-in, and the editor and resource presenters.
// Light, dark (GTK_THEME) or right to left (CT_MCP_RTL) as the run says.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/settings_window/mcp_editor/settings_mcp_configuration_editor_sheet.hpp"
#include "app/settings_window/mcp_resources/view/settings_mcp_resource_sheet.hpp"
#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/style/settings_text_format.hpp"
#include "app/settings_window/mcp_configuration/view/testing/settings_mcp_section_session.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {
namespace {

using testing::settingsClick;
using testing::settingsFindLabel;
using testing::settingsFindNamed;
using testing::settingsPixel;

std::string mcpPictureName(const std::string& what) {
  const char* variant = std::getenv("CT_MCP_RTL") ? "rtl" : std::getenv("GTK_THEME") ? "dark" : "light";
  return "settings-mcp-" + what + "-" + variant + ".png";
}

// Servers as the runtime lists them: connected with information, failing to start, needing a sign-in,
// and one disabled in the configuration.
const std::string kStatusScenario = R"({
  "configuration": {"user": {"mcp_servers": {
    "docs": {"url": "https://docs.example.test/mcp"},
    "off": {"command": "off-server", "args": ["--quiet"], "enabled": false},
    "legacy": {"command": "legacy-server"}}}},
  "extensions": {"mcpServers": [
    {"name": "docs", "authStatus": "oAuth", "resourceTemplates": [],
     "serverInfo": {"name": "docs-server", "title": "Docs", "version": "2.1", "description": "Searches the manuals.",
                    "websiteUrl": "https://docs.example.test/"},
     "tools": {"search": {"name": "search", "description": "full text"}, "open": {"name": "open"}},
     "resources": [{"uri": "docs://readme", "name": "readme", "title": "Read Me"}]},
    {"name": "crash", "authStatus": "unsupported", "tools": {}, "resources": [], "resourceTemplates": []},
    {"name": "login", "authStatus": "notLoggedIn", "tools": {}, "resources": [], "resourceTemplates": []},
    {"name": "off", "authStatus": "unsupported", "tools": {}, "resources": [], "resourceTemplates": []}]},
  "rules": [{"on": "request", "method": "model/list", "do": [{"op": "respond"},
    {"op": "notify", "method": "mcpServer/startupStatus/updated", "params": {"name": "crash", "status": "failed"}},
    {"op": "notify", "method": "mcpServer/startupStatus/updated", "params": {"name": "legacy", "status": "starting"}}]}]
})";

struct RecordedPresenters {
  struct Editor {
    std::optional<std::string> originalName;
    std::weak_ptr<void> handle;
  };
  std::vector<Editor> editors;
  std::vector<std::pair<std::string, std::string>> resources;  // server, uri
  std::vector<std::string> websites;

  SettingsMcpSectionPresenters make() {
    return {.presentEditor =
                [this](GtkWidget* anchor, std::shared_ptr<SettingsMcpConfigurationSection> section) {
                  EXPECT_NE(anchor, nullptr);
                  auto handle = std::make_shared<int>(0);
                  editors.push_back({section->draft().value().originalName, handle});
                  return std::shared_ptr<void>(handle);
                },
            .presentResource =
                [this](GtkWidget*, AgentMcpServer server, AgentMcpResource resource) {
                  resources.emplace_back(server.name, resource.uri);
                  return std::shared_ptr<void>(std::make_shared<int>(0));
                },
            .openURL = [this](const std::string& url) { websites.push_back(url); }};
  }
};

class SettingsMcpSectionViewTest : public testing::SettingsMcpSectionSession {
 protected:
  void SetUp() override {
    gtk_init();  // first: it sets the direction of the locale
    gtk_widget_set_default_direction(std::getenv("CT_MCP_RTL") ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
  }

  void show(std::string_view scenario) { showSectionWith(scenario, presenters_.make(), 760, 900, language_); }
  std::string text(const SettingsText& key) const { return settingsText(key, language_); }

  // Sends the stand-in's cue (a "model/list" its scenario answers with notifications).
  void cue() {
    const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
    ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::modelList, json("{}"), channel->id(), std::nullopt,
                                           deadlineIn(std::chrono::seconds(30)), std::nullopt)));
  }

  // The window as drawn once pending changes have been laid out.
  void picture(const std::string& name) {
    settle();
    platform::testing::saveWidgetPicture(GTK_WIDGET(window_), name);
  }

  std::string statusOf(std::string_view server) const {
    return labelText(settingsFindNamed(rowOf(server), "settingsMcpStatusText"));
  }
  void expand(std::string_view server) {
    GtkWidget* row = rowOf(server);
    ASSERT_NE(row, nullptr) << server;
    gtk_expander_set_expanded(GTK_EXPANDER(row), TRUE);
    settle();
  }
  std::vector<std::string> interactions() const {
    std::vector<std::string> names;
    for (const auto& event : analytics_->callsOf<testing::LoggedEvent>()) {
      if (event.name.ends_with("_clicked") || event.name.ends_with("_toggled") || event.name.ends_with("_confirmed")) {
        names.push_back(event.name);
      }
    }
    return names;
  }

  // Right to left in Arabic.
  const WayfernLanguage language_ = std::getenv("CT_MCP_RTL") ? WayfernLanguage::arabic : WayfernLanguage::english;
  testing::ScopedRecordingClient analytics_;
  RecordedPresenters presenters_;
};

TEST_F(SettingsMcpSectionViewTest, RowsShowConnectedFailedSignInDisabledAndUnreportedServers) {
  show(kStatusScenario);
  // A status change builds only its own row again.
  GtkWidget* docsBefore = rowOf("docs");
  GtkWidget* crashBefore = rowOf("crash");
  ASSERT_TRUE(docsBefore && crashBefore);
  g_object_add_weak_pointer(G_OBJECT(docsBefore), reinterpret_cast<gpointer*>(&docsBefore));
  g_object_add_weak_pointer(G_OBJECT(crashBefore), reinterpret_cast<gpointer*>(&crashBefore));
  cue();
  ASSERT_TRUE(runBothUntil([&] { return statusOf("crash") == text(kSettingsExtensionsMcpFailed); })) << statusOf("crash");
  settle();
  EXPECT_EQ(crashBefore, nullptr) << "the changed row was built again";
  EXPECT_EQ(docsBefore, rowOf("docs")) << "the unchanged one was kept";
  if (docsBefore) g_object_remove_weak_pointer(G_OBJECT(docsBefore), reinterpret_cast<gpointer*>(&docsBefore));
  EXPECT_EQ(statusOf("docs"), text(kSettingsExtensionsMcpSignedIn));
  EXPECT_EQ(statusOf("login"), text(kSettingsExtensionsMcpSignInRequired));
  EXPECT_EQ(statusOf("off"), text(kSettingsExtensionsMcpDisabled));
  EXPECT_EQ(statusOf("legacy"), text(kSettingsExtensionsMcpStarting)) << "configured and reported while it starts";
  EXPECT_NE(settingsFindNamed(rowOf("login"), "settingsMcpSignIn"), nullptr);
  EXPECT_EQ(settingsFindNamed(rowOf("docs"), "settingsMcpSignIn"), nullptr);
  EXPECT_NE(settingsFindLabel(rowOf("docs"), "Docs"), nullptr) << "the information's title names the row";
  EXPECT_NE(settingsFindLabel(rowOf("docs"), settingsCountText(kSettingsExtensionsMcpOneTool, kSettingsExtensionsMcpTools, 2, language_)), nullptr);

  // Each server once, configured ones first in the configuration's order, then the runtime's others.
  std::vector<std::string> order;
  for (GtkWidget* child = gtk_widget_get_first_child(gtk_widget_get_parent(rowOf("docs"))); child;
       child = gtk_widget_get_next_sibling(child)) {
    order.push_back(gtk_widget_get_name(child));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"docs", "legacy", "off", "crash", "login"}));

  // The dots: green, red, orange, the secondary grey.
  const auto dotRed = [&](std::string_view server) {
    GtkWidget* dot = settingsFindNamed(rowOf(server), "settingsMcpStatusDot");
    return settingsPixel(dot, 4, 4)[0];
  };
  EXPECT_EQ(dotRed("crash"), 255);
  EXPECT_EQ(dotRed("login"), 255);
  EXPECT_EQ(dotRed("docs"), 52);
  picture(mcpPictureName("statuses"));

  // Expanded: the configuration block, then the information, the tools and the resources.
  expand("docs");
  expand("off");
  GtkWidget* docs = rowOf("docs");
  EXPECT_NE(settingsFindLabel(docs, "https://docs.example.test/mcp"), nullptr);
  EXPECT_NE(settingsFindLabel(docs, "Searches the manuals."), nullptr);
  EXPECT_NE(settingsFindLabel(docs, settingsFormattedText(kSettingsExtensionsMcpVersion, language_, {"2.1"})), nullptr);
  EXPECT_NE(settingsFindLabel(docs, "open, search \u2014 full text"), nullptr);
  EXPECT_NE(settingsFindLabel(rowOf("off"), "off-server --quiet"), nullptr);
  EXPECT_FALSE(gtk_switch_get_active(GTK_SWITCH(settingsFindNamed(rowOf("off"), "settingsMcpEnabledSwitch"))));
  picture(mcpPictureName("expanded"));

  settingsClick(settingsFindNamed(docs, "settingsMcpWebsite"));
  EXPECT_EQ(presenters_.websites, std::vector<std::string>{"https://docs.example.test/"});
  GtkWidget* readMe = settingsFindLabel(docs, "Read Me");
  ASSERT_NE(readMe, nullptr);
  settingsClick(readMe);
  EXPECT_EQ(presenters_.resources, (std::vector<std::pair<std::string, std::string>>{{"docs", "docs://readme"}}));
  EXPECT_EQ(interactions(), (std::vector<std::string>{"mcp_website_clicked", "mcp_resource_open_clicked"}));
}

TEST_F(SettingsMcpSectionViewTest, TheSwitchAndTheConfirmedDeletionReachTheRuntimesConfiguration) {
  show(R"({"configuration": {"user": {"mcp_servers": {"docs": {"command": "d", "args": ["-y", "pkg"]}}}},
           "extensions": {}})");
  expand("docs");
  GtkWidget* toggle = settingsFindNamed(rowOf("docs"), "settingsMcpEnabledSwitch");
  ASSERT_NE(toggle, nullptr);
  EXPECT_NE(settingsFindLabel(rowOf("docs"), "d -y pkg"), nullptr);
  settingsClick(toggle);
  EXPECT_TRUE(gtk_switch_get_active(GTK_SWITCH(toggle))) << "the switch waits for the configuration";
  ASSERT_TRUE(runBothUntil([&] { return receivedParams("config/batchWrite").size() == 1; }));
  const auto edit = receivedParams("config/batchWrite").at(0).find("edits")->ifArray()->at(0);
  EXPECT_EQ(*edit.findString("keyPath"), "mcp_servers.docs");
  EXPECT_EQ(*edit.find("value")->find("enabled"), VadedJSONValue(false));
  ASSERT_TRUE(runBothUntil([&] {
    GtkWidget* shown = settingsFindNamed(rowOf("docs"), "settingsMcpEnabledSwitch");
    return shown && !gtk_switch_get_active(GTK_SWITCH(shown)) && statusOf("docs") == text(kSettingsExtensionsMcpDisabled);
  }));
  EXPECT_TRUE(gtk_expander_get_expanded(GTK_EXPANDER(rowOf("docs"))));

  // Delete asks first; Cancel keeps the server.
  waitUntilQuiet();
  settingsClick(settingsFindNamed(rowOf("docs"), "settingsMcpDelete"));
  ASSERT_TRUE(runBothUntil([&] { return view_->deletionDialog() && gtk_widget_get_mapped(view_->deletionDialog()); }));
  settle();
  EXPECT_NE(settingsFindLabel(view_->deletionDialog(), settingsFormattedText(kSettingsExtensionsMcpConfigurationDeleteMessage, language_, {"docs"})), nullptr);
  platform::testing::saveWidgetPicture(view_->deletionDialog(), mcpPictureName("delete-confirmation"));
  settingsClick(settingsFindLabel(view_->deletionDialog(), text(kCommonCancel)));
  ASSERT_TRUE(runBothUntil([&] { return !section().pendingDeletion() && !view_->deletionDialog(); }));
  EXPECT_EQ(receivedParams("config/batchWrite").size(), 1u);
  ASSERT_NE(rowOf("docs"), nullptr);

  waitUntilQuiet();
  settingsClick(settingsFindNamed(rowOf("docs"), "settingsMcpDelete"));
  ASSERT_TRUE(runBothUntil([&] { return view_->deletionDialog() && gtk_widget_get_mapped(view_->deletionDialog()); }));
  settle();
  settingsClick(settingsFindNamed(view_->deletionDialog(), "settingsMcpConfirmDeletion"));
  ASSERT_TRUE(runBothUntil([&] { return rowOf("docs") == nullptr && !section().pendingDeletion(); }));
  EXPECT_EQ(receivedParams("config/batchWrite").size(), 2u);
  EXPECT_EQ(testing::readTestFile(home() / "config.toml").find("docs"), std::string::npos) << "the entry left the file";
  EXPECT_NE(settingsFindNamed(view_->widget(), "settingsMcpEmpty"), nullptr);
  EXPECT_EQ(view_->deletionDialog(), nullptr);
  EXPECT_EQ(interactions(), (std::vector<std::string>{"mcp_enabled_toggled", "mcp_delete_clicked", "mcp_delete_clicked",
                                                      "mcp_delete_confirmed"}));
}

TEST_F(SettingsMcpSectionViewTest, AddAndEditPresentTheEditorUntilTheDraftIsCleared) {
  show(R"({"configuration": {"user": {"mcp_servers": {"docs": {"command": "d"}}}}, "extensions": {}})");
  picture(mcpPictureName("collapsed"));
  settingsClick(settingsFindNamed(view_->widget(), "settingsMcpAdd"));
  ASSERT_TRUE(runBothUntil([&] { return presenters_.editors.size() == 1; }));
  EXPECT_FALSE(presenters_.editors[0].originalName) << "a new server";
  EXPECT_FALSE(presenters_.editors[0].handle.expired()) << "kept while the draft is set";
  section().dismissEditor();
  ASSERT_TRUE(runBothUntil([&] { return presenters_.editors[0].handle.expired(); }));

  expand("docs");
  settingsClick(settingsFindNamed(rowOf("docs"), "settingsMcpEdit"));
  ASSERT_TRUE(runBothUntil([&] { return presenters_.editors.size() == 2; }));
  EXPECT_EQ(presenters_.editors[1].originalName, "docs");
  settle();
  EXPECT_EQ(presenters_.editors.size(), 2u) << "one sheet per draft";
  EXPECT_EQ(interactions(), (std::vector<std::string>{"mcp_add_clicked", "mcp_edit_clicked"}));
}

TEST_F(SettingsMcpSectionViewTest, SignInOpensTheRuntimesPageAndWaitsDisabled) {
  show(R"({"configuration": {"user": {}}, "extensions": {"mcpServers": [)" + testing::mcpServerEntry("login") + "]}}");
  GtkWidget* signIn = settingsFindNamed(rowOf("login"), "settingsMcpSignIn");
  ASSERT_NE(signIn, nullptr);
  settingsClick(signIn);
  ASSERT_TRUE(runBothUntil([&] { return statusOf("login") == text(kSettingsExtensionsMcpAwaitingOAuth); })) << statusOf("login");
  EXPECT_EQ(opener_->opened, (std::vector<std::pair<std::string, std::string>>{
                                 {"login", "https://auth.example.test/authorize/login"}}));
  EXPECT_FALSE(gtk_widget_get_sensitive(settingsFindNamed(rowOf("login"), "settingsMcpSignIn")));
  EXPECT_FALSE(gtk_expander_get_expanded(GTK_EXPANDER(rowOf("login")))) << "the button does not open the row";
  EXPECT_EQ(interactions(), std::vector<std::string>{"mcp_authenticate_clicked"});
  picture(mcpPictureName("awaiting-sign-in"));
}

TEST_F(SettingsMcpSectionViewTest, AFailedListShowsItsRowAndTheConfiguredServersAsDisclosuresUntilARefreshReadsIt) {
  show(R"({"configuration": {"user": {"mcp_servers": {"docs": {"command": "d"}}}}, "extensions": {},
           "rules": [{"on": "request", "method": "mcpServerStatus/list", "times": 1,
                      "do": [{"op": "respond", "error": {"code": -32603, "message": "down"}}]}]})");
  ASSERT_TRUE(handle_->mcpListFailure());
  GtkWidget* failure = settingsFindNamed(view_->widget(), "settingsMcpFailureRow");
  ASSERT_NE(failure, nullptr);
  EXPECT_NE(settingsFindLabel(failure, text(kSettingsFailure)), nullptr) << "the generic label, never the code";
  EXPECT_EQ(settingsFindNamed(view_->widget(), "settingsMcpEmpty"), nullptr);
  EXPECT_EQ(settingsFindNamed(rowOf("docs"), "settingsMcpStatusDot"), nullptr) << "not reported: a disclosure, no runtime row";
  EXPECT_EQ(statusOf("docs"), text(kSettingsExtensionsMcpUnknown));
  expand("docs");
  EXPECT_NE(settingsFindNamed(rowOf("docs"), "settingsMcpEnabledSwitch"), nullptr);
  picture(mcpPictureName("list-failure"));

  settingsClick(gtk_widget_get_last_child(failure));
  ASSERT_TRUE(runBothUntil([&] {
    return settingsFindNamed(view_->widget(), "settingsMcpFailureRow") == nullptr &&
           settingsFindNamed(rowOf("docs"), "settingsMcpStatusDot") != nullptr;
  }));
  EXPECT_EQ(receivedParams("mcpServerStatus/list").size(), 2u);
  EXPECT_TRUE(gtk_expander_get_expanded(GTK_EXPANDER(rowOf("docs")))) << "the row keeps the disclosure's expansion";
}

TEST_F(SettingsMcpSectionViewTest, TheRealSheetsOpenOverTheSectionAndCloseWithWhatTheyShow) {
  std::weak_ptr<SettingsMcpConfigurationEditorSheet> editor;
  std::weak_ptr<SettingsMcpResourceSheet> viewer;
  SettingsMcpSectionPresenters real{
      .presentEditor =
          [&](GtkWidget* anchor, std::shared_ptr<SettingsMcpConfigurationSection> section) {
            auto sheet = SettingsMcpConfigurationEditorSheet::present(anchor, std::move(section), main_.get_executor(), language_);
            editor = sheet;
            return std::shared_ptr<void>(sheet);
          },
      .presentResource =
          [&](GtkWidget* anchor, AgentMcpServer server, AgentMcpResource resource) {
            auto sheet = std::make_shared<SettingsMcpResourceSheet>(anchor, handle_, std::move(server), std::move(resource),
                                                                    main_.get_executor(), language_);
            viewer = sheet;
            return std::shared_ptr<void>(sheet);
          },
      .openURL = {}};
  showSectionWith(R"({"configuration": {"user": {"mcp_servers": {"docs": {"command": "d"}}}},
                      "extensions": {"mcpServers": [{"name": "docs", "authStatus": "unsupported", "tools": {},
                        "resources": [{"uri": "docs://readme", "name": "readme"}], "resourceTemplates": []}],
                        "resources": [{"server": "docs", "uri": "docs://readme",
                                       "contents": [{"uri": "docs://readme", "text": "Read the manual."}]}]}})",
                  std::move(real), 760, 900, language_);
  settingsClick(settingsFindNamed(view_->widget(), "settingsMcpAdd"));
  ASSERT_TRUE(runBothUntil([&] { return !editor.expired() && editor.lock()->window(); }));
  settle();
  platform::testing::saveWidgetPicture(editor.lock()->window(), mcpPictureName("editor-sheet"));
  section().dismissEditor();
  ASSERT_TRUE(runBothUntil([&] { return editor.expired(); })) << "the section let the sheet go with its draft";

  expand("docs");
  settingsClick(settingsFindLabel(rowOf("docs"), "readme"));
  ASSERT_TRUE(runBothUntil([&] {
    return !viewer.expired() && viewer.lock()->window() &&
           settingsFindLabel(viewer.lock()->window(), "docs://readme") != nullptr;
  }));
  settle();
  platform::testing::saveWidgetPicture(viewer.lock()->window(), mcpPictureName("resource-sheet"));
  EXPECT_EQ(receivedParams("mcpServer/resource/read").size(), 1u);
}

}  // namespace
}  // namespace wayfern
