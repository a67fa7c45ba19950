// The plugin detail sheet over the real plugin management model, the extension settings handle, the bus
// and the stand-in runtime over real pipes, under a virtual display: the placeholder while the detail
// loads, the contents with their checked links, Install closing the sheet or keeping it open for a
// sign-in, the MCP sign-in row starting the OAuth sign-in, the detail failure with its retry, the
// confirmed uninstall and its failure notice, and pictures in light, dark and right to left.
#include "app/settings_window/plugin_detail/settings_plugin_detail_sheet.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/settings_window/plugin_management/settings_plugin_management_model.hpp"
#include "app/settings_window/instructions/settings_confirmation_alert.hpp"
#include "app/settings_window/mcp_editor/testing/mcp_sheet_display_fixture.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_icon_loader.hpp"
#include "app/settings_window/plugin_detail/testing/plugin_icon_pictures.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using testing::settingsFindLabel;
using testing::settingsFindNamed;
using Body = SettingsPluginDetailPresentation::Body;
using Action = SettingsPluginDetailPresentation::Action;

std::string summaryJSON(bool installed, std::string_view authPolicy, std::string_view interface) {
  return std::string(R"({"id": "notes@local", "name": "notes", "installed": )") + (installed ? "true" : "false") +
         R"(, "enabled": true, "installPolicy": "AVAILABLE", "authPolicy": ")" + std::string(authPolicy) +
         R"(", "version": "1.0", "localVersion": "1.2",
         "source": {"type": "git", "url": "https://ada:ghp_secret@git.example.com/team/notes.git", "refName": "main"},
         "interface": )" +
         std::string(interface) + "}";
}

std::string interfaceJSON(const std::string& logo) {
  return R"({"displayName": "Team Notes", "shortDescription": "Notes for the team.",
    "longDescription": "Keeps the team's meeting notes, decisions and follow-ups in one place, and drafts summaries on request.",
    "developerName": "Example Tools", "category": "Productivity", "capabilities": ["Read", "Write"],
    "logo": ")" +
         logo + R"(", "websiteUrl": "https://notes.example.com",
    "privacyPolicyUrl": "http://notes.example.com/privacy", "termsOfServiceUrl": "https://notes.example.com/terms"})";
}

class SettingsPluginDetailSheetTest : public testing::McpSheetDisplayFixture {
 protected:
  void TearDown() override {
    sheet_.reset();
    model_.reset();
    McpSheetDisplayFixture::TearDown();
  }

  // The stand-in's scenario: the catalog, the detail (or `readRule`), the install's answer and `rules`.
  std::string scenario(bool installed, std::string_view authPolicy, std::string_view appsNeedingAuth = "[]",
                       std::string_view rules = "", std::string_view serverStatus = "notLoggedIn") {
    const auto summary = summaryJSON(installed, authPolicy, interfaceJSON(logo()));
    return R"({"extensions": {"mcpServers": [{"name": "docs", "pluginId": "notes@local", "authStatus": ")" +
           std::string(serverStatus) + R"(",
                 "tools": {}, "resources": [], "resourceTemplates": []}],
               "pluginAnswers": {
                 "plugin/list": {"marketplaces": [{"name": "local", "path": "/srv/local", "plugins": [)" +
           summary + R"(]}]},
                 "plugin/read": {"plugin": {"skills": [{"name": "summarise"}, {"name": "outline"}], "mcpServers": ["docs"],
                   "apps": [{"id": "drive", "name": "Drive"}], "hooks": [{"key": "on-save"}], "summary": )" +
           summary + R"(}},
                 "plugin/install": {"appsNeedingAuth": )" +
           std::string(appsNeedingAuth) + R"(, "authPolicy": "ON_USE"}}},
             "rules": [)" +
           std::string(rules) + "]}";
  }

  // A 64 × 64 logo in the temporary folder.
  std::string logo() {
    const auto path = (folder_.path() / "logo.png").string();
    if (!std::filesystem::exists(path)) std::ofstream(path, std::ios::binary) << testing::pluginIconPng(64, 64);
    return path;
  }

  // Starts the runtime, reads the catalog and opens the sheet of its one plugin.
  void open(const std::string& stage, WayfernLanguage language = WayfernLanguage::english) {
    startWith(stage);
    model_ =
        SettingsPluginManagementModel::create(main_.get_executor(), makeHandlePluginSettingsBackend(handle_), clock_);
    runOnMain(model_->loadCatalog(false));
    ASSERT_TRUE(model_->catalog());
    plugin_ = model_->catalog()->allPlugins().at(0);
    sheet_ = presentSettingsPluginDetail(anchor(), plugin_,
                                         {.model = model_,
                                          .icons = icons_,
                                          .dismiss = {},
                                          .openURL = [this](const std::string& url) { opened_.push_back(url); },
                                          .blockReasonText = {},
                                          .language = language},
                                         [this] { ++closed_; });
    // Shown at once, before any answer: the placeholder with Install disabled.
    EXPECT_EQ(view().presentation().body, Body::placeholder);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(sheet_->window()); }));
  }
  const SettingsPluginDetailView& view() const { return sheet_->view(); }
  bool shows(Body body) {
    return pumpUntil([&] { return view().presentation().body == body; });
  }
  GtkWidget* label(const std::string& text) const { return settingsFindLabel(view().widget(), text); }
  std::vector<std::string> interactions() const {
    std::vector<std::string> names;
    for (const auto& event : analytics_->callsOf<testing::LoggedEvent>()) {
      if (event.name.starts_with("plugin_") || event.name.starts_with("mcp_")) names.push_back(event.name);
    }
    return names;
  }
  // A click by X input once the last change is laid out.
  void click(GtkWidget* widget) {
    pumpFor(std::chrono::milliseconds(300));
    testing::settingsClick(widget);
  }
  // Scrolls the sheet's scroll area until `widget` is in view.
  void reveal(GtkWidget* widget) {
    GtkWidget* scroll = gtk_widget_get_ancestor(widget, GTK_TYPE_SCROLLED_WINDOW);
    ASSERT_NE(scroll, nullptr);
    const auto at = testing::settingsOrigin(widget, gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(scroll)));
    gtk_adjustment_set_value(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll)), at.y);
    pumpFor(std::chrono::milliseconds(200));
  }
  void savePicture(const std::string& stem) {
    pumpFor(std::chrono::milliseconds(400));
    platform::testing::saveWidgetPicture(view().widget(), pictureName(stem));
  }

  foundation::testing::TemporaryDirectory folder_;
  foundation::BlockingExecutor blocking_{2};
  std::shared_ptr<SettingsPluginIconLoader> icons_ = std::make_shared<SettingsPluginIconLoader>(blocking_, std::nullopt);
  std::shared_ptr<SettingsPluginManagementModel> model_;
  AgentPluginSummary plugin_;
  std::shared_ptr<SettingsPluginDetailSheet> sheet_;
  std::vector<std::string> opened_;
  int closed_ = 0;
};

TEST_F(SettingsPluginDetailSheetTest, TheContentsShowTheDetailWithCheckedLinksAndNoCredentialsAndInstallCloses) {
  open(scenario(false, "ON_USE", "[]", "", "oAuth"));
  EXPECT_FALSE(gtk_widget_get_sensitive(view().actionButton()));
  ASSERT_TRUE(shows(Body::contents));
  ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_sensitive(view().actionButton()); }));
  EXPECT_NE(label("Team Notes"), nullptr);
  EXPECT_NE(label("https://git.example.com/team/notes.git @ main"), nullptr);
  EXPECT_EQ(label("https://ada:ghp_secret@git.example.com/team/notes.git @ main"), nullptr);
  EXPECT_NE(label("1.2"), nullptr);
  EXPECT_NE(label("summarise, outline"), nullptr);
  EXPECT_NE(label("Drive"), nullptr);
  EXPECT_NE(label("on-save"), nullptr);
  EXPECT_NE(label("https://notes.example.com/terms"), nullptr);
  EXPECT_EQ(label("http://notes.example.com/privacy"), nullptr);  // not https: no row
  EXPECT_EQ(label("Privacy Policy"), nullptr);

  GtkWidget* website = settingsFindNamed(view().widget(), "settingsPluginDetailLink");
  ASSERT_NE(website, nullptr);
  reveal(website);
  click(website);
  EXPECT_EQ(opened_, std::vector<std::string>{"https://notes.example.com"});

  click(view().actionButton());
  ASSERT_TRUE(pumpUntil([&] { return closed_ == 1; }));
  const auto installs = receivedParams("plugin/install");
  ASSERT_EQ(installs.size(), 1u);
  EXPECT_EQ(interactions(),
            (std::vector<std::string>{"plugin_website_clicked", "plugin_install_clicked", "plugin_install_succeeded"}));
  const auto clicked = eventsStartingWith("plugin_install_clicked").at(0);
  EXPECT_EQ(clicked.parameters.at("source"), foundation::Json("detail"));
}

TEST_F(SettingsPluginDetailSheetTest, AnInstallThatNeedsASignInKeepsTheSheetAndTheRowStartsTheSignIn) {
  open(scenario(false, "ON_INSTALL", R"([{"id": "docs", "name": "Docs"}])"));
  ASSERT_TRUE(shows(Body::contents));
  ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_sensitive(view().actionButton()); }));
  EXPECT_NE(label(settingsText(kSettingsExtensionsPluginsAuthenticationOnInstall, WayfernLanguage::english)), nullptr);
  click(view().actionButton());
  ASSERT_TRUE(pumpUntil([&] { return view().presentation().authenticationRequiredNames.has_value(); }));
  pumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(closed_, 0);
  EXPECT_NE(label("Sign in to finish setting up: Docs"), nullptr);

  GtkWidget* authenticate = settingsFindNamed(view().notices(), "settingsPluginMcpAuthenticate");
  ASSERT_NE(authenticate, nullptr);
  click(authenticate);
  ASSERT_TRUE(pumpUntil([&] { return !receivedParams("mcpServer/oauth/login").empty(); }));
  ASSERT_TRUE(pumpUntil([&] { return label("Waiting for sign-in…") != nullptr; }));
  EXPECT_EQ(settingsFindNamed(view().notices(), "settingsPluginMcpAuthenticate"), nullptr);
  EXPECT_TRUE(pumpUntil([&] { return opener_->opened.size() == 1; }));
  savePicture("plugin-detail-signing-in");
}

TEST_F(SettingsPluginDetailSheetTest, AFailedDetailShowsItsCodeAndTheRetryLoadsItAgain) {
  open(scenario(
      false, "ON_USE", "[]",
      R"({"on": "request", "method": "plugin/read", "times": 1, "do": [{"op": "respond", "error": {"code": -32000, "message": "busy"}}]})"));
  ASSERT_TRUE(shows(Body::failure));
  EXPECT_NE(label(settingsText(kSettingsExtensionsPluginsDetailFailed, WayfernLanguage::english)), nullptr);
  EXPECT_FALSE(gtk_widget_get_sensitive(view().actionButton()));
  GtkWidget* retry = settingsFindNamed(view().body(), "settingsPluginDetailRetry");
  ASSERT_NE(retry, nullptr);
  click(retry);
  ASSERT_TRUE(shows(Body::contents));
  EXPECT_EQ(receivedParams("plugin/read").size(), 2u);
  EXPECT_EQ(interactions(), std::vector<std::string>{"plugin_details_refresh_clicked"});
}

TEST_F(SettingsPluginDetailSheetTest, AConfirmedUninstallThatFailsKeepsTheSheetWithItsNoticeAndCancelCloses) {
  open(scenario(
      true, "ON_USE", "[]",
      R"({"on": "request", "method": "plugin/uninstall", "do": [{"op": "respond", "error": {"code": -32000, "message": "in use"}}]})"));
  ASSERT_TRUE(shows(Body::contents));
  EXPECT_EQ(view().presentation().action, Action::uninstall);
  click(view().actionButton());
  ASSERT_NE(view().confirmation(), nullptr);
  EXPECT_TRUE(receivedParams("plugin/uninstall").empty());
  click(view().confirmation()->confirmButton());
  ASSERT_TRUE(pumpUntil([&] { return view().presentation().uninstallFailure.has_value(); }));
  EXPECT_EQ(view().confirmation(), nullptr);
  EXPECT_EQ(receivedParams("plugin/uninstall").size(), 1u);
  EXPECT_EQ(view().presentation().uninstallFailure->message, kSettingsExtensionsPluginsUninstallFailed);
  // The code shows under the diagnostics disclosure once opened.
  GtkWidget* disclosure = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    disclosure = gtk_widget_get_last_child(view().notices());
    return disclosure && GTK_IS_EXPANDER(gtk_widget_get_last_child(disclosure));
  }));
  disclosure = gtk_widget_get_last_child(disclosure);
  EXPECT_EQ(label(view().presentation().uninstallFailure->code), nullptr);
  click(disclosure);
  ASSERT_TRUE(pumpUntil([&] { return label(view().presentation().uninstallFailure->code) != nullptr; }));
  EXPECT_TRUE(gtk_label_get_selectable(GTK_LABEL(label(view().presentation().uninstallFailure->code))));
  EXPECT_EQ(closed_, 0);
  savePicture("plugin-detail-uninstall-failed");

  click(view().cancelButton());
  ASSERT_TRUE(pumpUntil([&] { return closed_ == 1; }));
  EXPECT_EQ(interactions(), (std::vector<std::string>{"plugin_uninstall_clicked", "plugin_uninstall_confirmed",
                                                      "plugin_uninstall_failed", "plugin_details_closed"}));
}

TEST_F(SettingsPluginDetailSheetTest, PicturesOfTheSheetLoading) {
  open(scenario(false, "ON_INSTALL", "[]", R"({"on": "request", "method": "plugin/read", "do": [{"op": "hold"}]})"));
  savePicture("plugin-detail-loading");
  EXPECT_EQ(view().presentation().body, Body::placeholder);
}

TEST_F(SettingsPluginDetailSheetTest, PicturesOfTheSheetLoaded) {
  open(scenario(false, "ON_INSTALL"));
  ASSERT_TRUE(shows(Body::contents));
  savePicture("plugin-detail-contents");
}

TEST_F(SettingsPluginDetailSheetTest, PicturesOfTheSheetRightToLeft) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  open(
      scenario(
          true, "ON_USE", "[]",
          R"({"on": "request", "method": "plugin/read", "do": [{"op": "respond", "error": {"code": -32000, "message": "busy"}}]})"),
      WayfernLanguage::arabic);
  ASSERT_TRUE(shows(Body::failure));
  EXPECT_EQ(gtk_widget_get_direction(sheet_->window()), GTK_TEXT_DIR_RTL);
  savePicture("plugin-detail-failed-rtl");
}

}  // namespace
}  // namespace wayfern
