// The MCP configuration editor sheet over the section, the real extension settings handle, the bus and
// the stand-in runtime over real pipes, under a virtual display: adding and editing a server with the
// fields of each transport, a refused field keeping the sheet open with the failure label, Save reaching
// the runtime's configuration and closing the sheet, Cancel, and pictures in light, dark and right to
// left.
#include "app/settings_window/mcp_editor/settings_mcp_configuration_editor_sheet.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings_window/mcp_editor/settings_mcp_configuration_editor.hpp"
#include "app/settings_window/mcp_editor/testing/mcp_sheet_display_fixture.hpp"

namespace wayfern {
namespace {

using testing::settingsClick;

constexpr std::string_view kEmptyConfiguration = R"({"configuration": {"user": {}}, "extensions": {}})";

class SettingsMcpConfigurationEditorTest : public testing::McpSheetDisplayFixture {
 protected:
  void TearDown() override {
    sheet_.reset();
    section_.reset();
    McpSheetDisplayFixture::TearDown();
  }

  void startSectionWith(std::string_view scenario) {
    startWith(scenario);
    section_ = std::make_shared<SettingsMcpConfigurationSection>(handle_, main_.get_executor());
    runOnMain(section_->shown());
  }

  // Presents the sheet of the section's draft and waits until it is on screen.
  void present(WayfernLanguage language = WayfernLanguage::english) {
    sheet_ = SettingsMcpConfigurationEditorSheet::present(anchor(), section_, main_.get_executor(), language);
    ASSERT_TRUE(sheet_);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(sheet_->window()); }));
    pumpFor(std::chrono::milliseconds(150));
  }

  const SettingsMcpConfigurationEditor::Controls& controls() const { return sheet_->editor().controls(); }
  static void type(GtkWidget* entry, const std::string& text) { gtk_editable_set_text(GTK_EDITABLE(entry), text.c_str()); }
  static std::string label(GtkWidget* widget) { return gtk_label_get_text(GTK_LABEL(widget)); }
  void savePicture(const std::string& name) {
    pumpFor(std::chrono::milliseconds(100));
    platform::testing::saveWidgetPicture(gtk_window_get_child(GTK_WINDOW(sheet_->window())), name);
  }
  // Outcome events of saves so far.
  std::size_t saveOutcomes() const {
    return eventsStartingWith("mcp_config_save_").size() - eventsStartingWith("mcp_config_save_clicked").size();
  }
  bool sheetClosed() const { return sheet_->window() == nullptr; }
  bool saveSettled() const { return !section_->model()->isMutating() && !section_->model()->isLoading(); }

  // The configuration value of the last write the runtime received.
  std::string lastWrittenValue() const {
    const auto writes = receivedParams("config/batchWrite");
    if (writes.empty()) return "";
    return foundation::writeJson(*writes.back().find("edits")->ifArray()->at(0).find("value")).value();
  }

  std::shared_ptr<SettingsMcpConfigurationSection> section_;
  std::shared_ptr<SettingsMcpConfigurationEditorSheet> sheet_;
};

TEST_F(SettingsMcpConfigurationEditorTest, AddingAServerSavesItToTheRuntimeAndClosesTheSheet) {
  startSectionWith(kEmptyConfiguration);
  section_->add();
  present();
  EXPECT_EQ(label(controls().title), "Add MCP Server");
  EXPECT_TRUE(gtk_widget_is_visible(controls().url));
  EXPECT_TRUE(gtk_widget_is_visible(controls().authentication));
  EXPECT_FALSE(gtk_widget_is_visible(controls().command));
  EXPECT_FALSE(gtk_widget_is_visible(controls().arguments));
  EXPECT_FALSE(gtk_widget_is_visible(controls().workingDirectory));
  EXPECT_TRUE(gtk_switch_get_active(GTK_SWITCH(controls().enabled)));
  EXPECT_FALSE(gtk_switch_get_active(GTK_SWITCH(controls().required)));
  EXPECT_FALSE(gtk_widget_is_visible(controls().failure));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(sheet_->window())), anchor_);
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(sheet_->window())));
  EXPECT_EQ(gtk_widget_get_width(gtk_window_get_child(GTK_WINDOW(sheet_->window()))), SettingsMcpConfigurationEditor::width);

  // Typed by X input, as a person types.
  gtk_widget_grab_focus(controls().name);
  pumpFor(std::chrono::milliseconds(100));
  ASSERT_EQ(std::system("/usr/bin/xdotool type --delay 20 docs"), 0);
  ASSERT_TRUE(pumpUntil([&] { return sheet_->editor().draft().name == "docs"; }));
  EXPECT_FALSE(gtk_widget_get_sensitive(controls().save)) << "no URL yet";
  type(controls().url, "https://docs.example.test/mcp");
  EXPECT_TRUE(gtk_widget_get_sensitive(controls().save));
  gtk_drop_down_set_selected(GTK_DROP_DOWN(controls().authentication), 1);
  settingsClick(controls().required);
  // The X server and GTK may handle the click only after the click's own short run of the loop.
  ASSERT_TRUE(pumpUntil([&] { return gtk_switch_get_active(GTK_SWITCH(controls().required)); }));
  EXPECT_EQ(section_->draft()->name, "") << "the owner sees the edits only when Save hands them over";

  settingsClick(controls().save);
  ASSERT_TRUE(pumpUntil([&] { return section_->model()->isMutating() || !section_->draft(); }));
  if (section_->model()->isMutating()) {
    EXPECT_FALSE(gtk_widget_get_sensitive(controls().save)) << "no second save while one runs";
  }
  ASSERT_TRUE(pumpUntil([&] { return !section_->draft(); }));
  EXPECT_TRUE(sheetClosed());
  EXPECT_EQ(lastWrittenValue(),
            R"({"auth":"oauth","enabled":true,"required":true,"supports_parallel_tool_calls":false,"url":"https://docs.example.test/mcp"})");
  ASSERT_TRUE(pumpUntil([&] { return saveSettled(); }));
  ASSERT_EQ(section_->model()->snapshot()->servers.size(), 1u);
  EXPECT_EQ(section_->model()->snapshot()->servers[0].name, "docs");

  const auto auth = eventsStartingWith("mcp_auth_mode_selected");
  ASSERT_EQ(auth.size(), 1u);
  EXPECT_EQ(*auth[0].parameters.at("auth_mode").ifString(), "oauth");
  const auto required = eventsStartingWith("mcp_required_toggled");
  ASSERT_EQ(required.size(), 1u);
  EXPECT_EQ(*required[0].parameters.at("enabled").ifString(), "true") << "the required value, under \"enabled\"";
  EXPECT_EQ(*required[0].parameters.at("entry_point").ifString(), "editor");
  const auto clicked = eventsStartingWith("mcp_config_save_clicked");
  ASSERT_EQ(clicked.size(), 1u);
  for (const auto& [key, value] : std::map<std::string, std::string>{
           {"operation_mode", "create"}, {"transport", "https"}, {"auth_mode", "oauth"}, {"enabled", "true"}, {"required", "true"}}) {
    ASSERT_TRUE(clicked[0].parameters.contains(key)) << key;
    EXPECT_EQ(*clicked[0].parameters.at(key).ifString(), value) << key;
  }
  EXPECT_EQ(eventsStartingWith("mcp_config_save_succeeded").size(), 1u);
}

TEST_F(SettingsMcpConfigurationEditorTest, EditingAStdioServerSwitchesTransportKeepingWhatWasTyped) {
  startSectionWith(R"({"configuration": {"user": {"mcp_servers": {"docs": {"command": "npx", "args": ["-y", "pkg"],
      "env": {"TOKEN_FILE": "/run/token"}}}}}, "extensions": {}})");
  section_->edit(section_->model()->snapshot()->servers.at(0));
  present();
  EXPECT_EQ(label(controls().title), "Edit MCP Server");
  EXPECT_FALSE(gtk_widget_is_visible(controls().url));
  EXPECT_TRUE(gtk_widget_is_visible(controls().command));
  EXPECT_EQ(gtk_editable_get_text(GTK_EDITABLE(controls().command)), std::string("npx"));
  EXPECT_EQ(textViewText(controls().arguments), "-y\npkg") << "one argument per line";
  EXPECT_TRUE(gtk_widget_get_sensitive(controls().save)) << "enabled at once";

  gtk_drop_down_set_selected(GTK_DROP_DOWN(controls().transport), 0);
  EXPECT_TRUE(gtk_widget_is_visible(controls().url));
  EXPECT_FALSE(gtk_widget_is_visible(controls().command));
  EXPECT_FALSE(gtk_widget_get_sensitive(controls().save)) << "https without a URL";
  type(controls().url, "https://typed.example.test");
  gtk_drop_down_set_selected(GTK_DROP_DOWN(controls().transport), 1);
  EXPECT_TRUE(gtk_widget_get_sensitive(controls().save));
  gtk_drop_down_set_selected(GTK_DROP_DOWN(controls().transport), 0);
  EXPECT_EQ(gtk_editable_get_text(GTK_EDITABLE(controls().url)), std::string("https://typed.example.test"));
  gtk_drop_down_set_selected(GTK_DROP_DOWN(controls().transport), 1);
  const auto transports = eventsStartingWith("mcp_transport_selected");
  ASSERT_EQ(transports.size(), 4u);
  EXPECT_EQ(*transports[0].parameters.at("transport").ifString(), "https");
  EXPECT_EQ(*transports[3].parameters.at("transport").ifString(), "stdio");

  // The arguments field grows from two lines to six, then scrolls.
  GtkWidget* argumentsField = gtk_widget_get_parent(controls().arguments);
  const auto heightWith = [&](const char* text) {
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(controls().arguments)), text, -1);
    pumpFor(std::chrono::milliseconds(150));
    return gtk_widget_get_height(argumentsField);
  };
  const int oneLine = heightWith("a"), twoLines = heightWith("a\nb"), fourLines = heightWith("a\nb\nc\nd"),
            sixLines = heightWith("1\n2\n3\n4\n5\n6"), tenLines = heightWith("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
  // Within the frame's rounding.
  EXPECT_NEAR(oneLine, twoLines, 2);
  EXPECT_GT(fourLines, twoLines + 10);
  EXPECT_GT(sixLines, fourLines + 10);
  EXPECT_NEAR(sixLines, tenLines, 2);
  EXPECT_EQ(sheet_->editor().draft().arguments, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10");

  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(controls().arguments)), "-y\npkg\n--verbose", -1);
  type(controls().workingDirectory, "/srv/docs");
  pumpFor(std::chrono::milliseconds(150));  // the field takes its three lines
  settingsClick(controls().enabled);
  settingsClick(controls().save);
  ASSERT_TRUE(pumpUntil([&] { return sheetClosed(); }));
  EXPECT_EQ(lastWrittenValue(),
            R"({"args":["-y","pkg","--verbose"],"command":"npx","cwd":"/srv/docs","enabled":false,"env":{"TOKEN_FILE":"/run/token"},)"
            R"("required":false,"supports_parallel_tool_calls":false})")
      << "what the form does not show is written back unchanged";
  const auto enabled = eventsStartingWith("mcp_enabled_toggled");
  ASSERT_EQ(enabled.size(), 1u);
  EXPECT_EQ(*enabled[0].parameters.at("enabled").ifString(), "false");
}

TEST_F(SettingsMcpConfigurationEditorTest, ARefusedFieldKeepsTheSheetOpenWithTheFailureAndTheEdits) {
  startSectionWith(R"({"configuration": {"user": {}, "overrides": {"mcp_servers": {"shadowed": {"command": "x"}}}},
      "extensions": {}})");
  struct Case {
    const char* what;
    std::string name;
    SettingsMcpTransport transport;
    std::string address;  // URL or command
    std::string arguments;
    std::string workingDirectory;
    std::string failureCode;
  };
  const Case cases[] = {
      {"a name of blanks", "   ", SettingsMcpTransport::https, "https://a.example.test", "", "", "mcpConfigurationInvalidName"},
      {"a URL without TLS", "docs", SettingsMcpTransport::https, "http://a.example.test", "", "", "mcpConfigurationInvalidURL"},
      {"a URL that does not parse", "docs", SettingsMcpTransport::https, "https://[::1", "", "", "mcpConfigurationInvalidURL"},
      {"a command with a control character", "docs", SettingsMcpTransport::stdio, "run\tme", "", "", "mcpConfigurationInvalidCommand"},
      {"a blank argument line", "docs", SettingsMcpTransport::stdio, "run", "a\n", "", "mcpConfigurationInvalidArgument"},
      {"a working directory with a control character", "docs", SettingsMcpTransport::stdio, "run", "", "/srv\x01", "mcpConfigurationInvalidWorkingDirectory"},
      {"a server a higher layer overrides", "shadowed", SettingsMcpTransport::stdio, "run", "", "", "mcpConfigurationWrittenButOverridden"},
  };
  for (const auto& testCase : cases) {
    section_->dismissEditor();
    section_->add();
    present();
    const auto& form = controls();
    type(form.name, testCase.name);
    gtk_drop_down_set_selected(GTK_DROP_DOWN(form.transport), testCase.transport == SettingsMcpTransport::stdio ? 1 : 0);
    if (testCase.transport == SettingsMcpTransport::https) {
      type(form.url, testCase.address);
    } else {
      type(form.command, testCase.address);
      gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(form.arguments)), testCase.arguments.c_str(), -1);
      type(form.workingDirectory, testCase.workingDirectory);
    }
    const auto typed = sheet_->editor().draft();
    ASSERT_TRUE(gtk_widget_get_sensitive(form.save)) << testCase.what;
    const std::size_t outcomes = saveOutcomes();
    pumpFor(std::chrono::milliseconds(100));  // the sheet takes the height of the transport's fields
    settingsClick(form.save);
    ASSERT_TRUE(pumpUntil([&] { return saveOutcomes() > outcomes && saveSettled(); })) << testCase.what;
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(section_->model()->failureCode(), testCase.failureCode) << testCase.what;
    EXPECT_FALSE(sheetClosed()) << testCase.what;
    EXPECT_TRUE(gtk_widget_is_visible(form.failure)) << testCase.what;
    EXPECT_NE(testing::settingsFindLabel(form.failure, "This section could not be loaded. Try again."), nullptr)
        << "the shared failure text, never the code";
    EXPECT_EQ(sheet_->editor().draft(), typed) << testCase.what;
    EXPECT_TRUE(gtk_widget_get_sensitive(form.save)) << testCase.what << ": the user may correct it and save again";
  }
  // A failure the model still holds shows as soon as a sheet opens.
  section_->dismissEditor();
  section_->add();
  present();
  EXPECT_TRUE(gtk_widget_is_visible(controls().failure));
}

TEST_F(SettingsMcpConfigurationEditorTest, CancelTheWindowsCloseButtonAndReleasingTheSheetCloseIt) {
  startSectionWith(kEmptyConfiguration);
  section_->add();
  present();
  type(controls().name, "docs");
  settingsClick(controls().cancel);
  EXPECT_FALSE(section_->draft());
  EXPECT_TRUE(sheetClosed());
  EXPECT_EQ(eventsStartingWith("mcp_editor_cancelled").size(), 1u);
  EXPECT_TRUE(receivedParams("config/batchWrite").empty());

  section_->add();
  present();
  gtk_window_close(GTK_WINDOW(sheet_->window()));
  EXPECT_FALSE(section_->draft());
  EXPECT_TRUE(sheetClosed());

  section_->add();
  present();
  GtkWidget* window = sheet_->window();
  g_object_ref(window);
  sheet_.reset();
  EXPECT_FALSE(gtk_widget_get_visible(window));
  g_object_unref(window);
  section_->dismissEditor();
  EXPECT_FALSE(presentSettingsMcpConfigurationEditor(anchor(), section_, main_.get_executor(), WayfernLanguage::english))
      << "no draft, no sheet";
}

TEST_F(SettingsMcpConfigurationEditorTest, PicturesOfTheSheetForAddingAndAfterAFailedEdit) {
  startSectionWith(R"({"configuration": {"user": {"mcp_servers": {"docs": {"command": "npx", "args": ["-y", "@docs/server"]}}}},
      "extensions": {}})");
  section_->add();
  present();
  type(controls().name, "search");
  type(controls().url, "https://search.example.test/mcp");
  savePicture(pictureName("mcp-editor-add"));

  section_->edit(section_->model()->snapshot()->servers.at(0));
  EXPECT_TRUE(sheetClosed()) << "another draft replaces the sheet";
  present();
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(controls().arguments)), "-y\n@docs/server\n", -1);
  settingsClick(controls().save);
  ASSERT_TRUE(pumpUntil([&] { return section_->model()->failureCode() && saveSettled(); }));
  pumpFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(gtk_widget_is_visible(controls().failure));
  savePicture(pictureName("mcp-editor-edit-failed"));
}

TEST_F(SettingsMcpConfigurationEditorTest, PicturesOfTheSheetRightToLeft) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  startSectionWith(kEmptyConfiguration);
  section_->add();
  present(WayfernLanguage::arabic);
  EXPECT_EQ(label(controls().title), "إضافة خادم MCP");
  type(controls().name, "docs");
  gtk_drop_down_set_selected(GTK_DROP_DOWN(controls().transport), 1);
  type(controls().command, "npx");
  pumpFor(std::chrono::milliseconds(100));
  const graphene_rect_t save = testing::settingsBounds(controls().save, sheet_->window());
  const graphene_rect_t cancel = testing::settingsBounds(controls().cancel, sheet_->window());
  EXPECT_LT(save.origin.x, cancel.origin.x) << "the buttons end at the leading edge of a right-to-left sheet";
  savePicture(pictureName("mcp-editor-arabic"));
}

}  // namespace
}  // namespace wayfern
