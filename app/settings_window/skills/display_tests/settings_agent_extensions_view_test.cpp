// The skills and MCP servers page in a real window under a virtual display, light or dark as the theme of
// the run says, over the real extension settings handle whose runtime is the stand-in as the bus's child;
// clicked by X input; the MCP section with its editor sheet placed on the page. The handle's main thread
// is the test's own context, turned with GTK's.
#include "app/settings_window/skills/settings_agent_extensions_view.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/settings_window/skills/testing/skills_page_scenario.hpp"
#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/mcp_configuration/view/settings_mcp_configuration_section_view.hpp"
#include "app/settings_window/mcp_editor/settings_mcp_configuration_editor.hpp"
#include "app/settings_window/mcp_editor/settings_mcp_configuration_editor_sheet.hpp"
#include "app/settings_window/mcp_resources/view/settings_mcp_resource_sheet.hpp"
#include "app/settings_window/skills/settings_skills_disclosure_style.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using testing::settingsFindLabel;
using SettingsPhase = AgentExtensionSettingsPhase::Case;
using testing::skillRecord;
using testing::skillsListAnswer;

bool skillsDark() { return std::getenv("GTK_THEME") != nullptr; }

std::string skillsPicture(const std::string& name) { return "settings-skills-" + name + (skillsDark() ? "-dark.png" : "-light.png"); }

constexpr std::string_view kLongDescription =
    "Reads the spreadsheets of a folder, finds the columns that hold dates and amounts, sums them per month and "
    "writes a short report with a chart for every sheet it read, then files the report beside the sheets and "
    "tells what it could not read, with the reason for each file it skipped and what to change to read it.";

class SettingsAgentExtensionsViewTest : public testing::ExtensionSettingsHandleFixture {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run"; }

  ~SettingsAgentExtensionsViewTest() override {
    if (window_) gtk_window_destroy(window_);
    view_.reset();
    page_.reset();
    turnFor(50ms);
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
  }

  std::string skillPath(std::string_view name) const { return (home() / "skills" / std::string(name) / "SKILL.md").string(); }

  // Shows the page for the handle in a window of its own.
  void show(AgentRuntimeLaunchState launchState, WayfernLanguage language = WayfernLanguage::english,
            SettingsAgentExtensionsView::Parts parts = {}) {
    SettingsStyleSheet::apply();
    page_ = std::make_shared<SettingsAgentExtensionsPage>(SettingsAgentExtensionsPage::Dependencies{
        .handle = handle_, .mainExecutor = main_.get_executor(), .launchState = std::move(launchState)});
    view_ = std::make_unique<SettingsAgentExtensionsView>(page_, std::move(parts), language);
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 640, 560);
    gtk_widget_add_css_class(view_->widget(), "settings-canvas");
    gtk_window_set_child(window_, view_->widget());
    testing::settingsShow(window_);
  }

  // Turns GTK's context and the handle's until `condition` holds (false when it never does).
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
  bool handleIdle() const {
    return handle_->phase().kind != SettingsPhase::loading && !handle_->skillsLoading() && handle_->pendingSkillPaths().empty();
  }
  // The stand-in's cue: a "model/list" on a channel of the test's own, which the rules answer by
  // releasing what they hold.
  void cue() {
    const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
    ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::modelList, json("{}"), channel->id(), std::nullopt,
                                           deadlineIn(30s), std::nullopt)));
  }
  // A click once the page's latest change is laid out, so that it lands where the widget is drawn.
  void click(GtkWidget* widget) {
    turnFor(150ms);
    testing::settingsClick(widget);
  }
  void expandSkills() {
    click(SettingsSkillsDisclosureStyle::toggle(view_->skillsGroup()));
    ASSERT_TRUE(turnUntil([&] { return SettingsSkillsDisclosureStyle::isExpanded(view_->skillsGroup()); }));
    turnFor(100ms);
  }
  std::vector<std::string> loggedEvents(std::string_view name) const {
    std::vector<std::string> found;
    for (const auto& event : analytics_->callsOf<testing::LoggedEvent>()) {
      if (event.name != name) continue;
      const auto enabled = event.parameters.find("enabled");
      found.push_back(enabled == event.parameters.end() ? "" : *enabled->second.ifString());
    }
    return found;
  }
  static bool shown(GtkWidget* widget) { return widget && gtk_widget_get_mapped(widget); }
  static const char* iconOf(GtkWidget* image) { return gtk_image_get_icon_name(GTK_IMAGE(image)); }

  testing::ScopedRecordingClient analytics_;
  std::shared_ptr<SettingsAgentExtensionsPage> page_;
  std::unique_ptr<SettingsAgentExtensionsView> view_;
  GtkWindow* window_ = nullptr;
};

TEST_F(SettingsAgentExtensionsViewTest, TheSkillsLoadListInTheHandlesOrderAndASkillSwitchedOffReachesTheRuntime) {
  const std::string alpha = skillRecord(skillPath("alpha"), "alpha", "user", true, "Writes letters in the user's voice.");
  const std::string alphaOff = skillRecord(skillPath("alpha"), "alpha", "user", false, "Writes letters in the user's voice.");
  const std::string others = skillRecord(skillPath("ledger"), "ledger", "repo", true, kLongDescription) + "," +
                             skillRecord(skillPath("zeta"), "zeta", "galaxy-wide", false, "");
  startWith(R"({"extensions": {"skills": [)" + alpha + "," + others + R"(]}, "rules": [
    {"on": "request", "method": "skills/list", "times": 1, "do": [{"op": "hold", "label": "first"}]},
    {"on": "request", "method": "skills/list", "times": 1, "do": [{"op": "hold", "label": "pass"}]},
    {"on": "request", "method": "model/list", "do": [{"op": "respond"},
      {"op": "release", "label": "first", "result": )" + skillsListAnswer(home(), alpha + "," + others) + R"(},
      {"op": "release", "label": "pass", "result": )" + skillsListAnswer(home(), alphaOff + "," + others) + "}]}]}");
  show(AgentRuntimeLaunchState::ready(VadedAppServerProcessIdentity{}));

  // Collapsed at first, the header shows the chevron pointing to the content's side.
  GtkWidget* group = view_->skillsGroup();
  EXPECT_FALSE(SettingsSkillsDisclosureStyle::isExpanded(group));
  EXPECT_STREQ(iconOf(SettingsSkillsDisclosureStyle::chevron(group)), "pan-end-symbolic");
  EXPECT_STREQ(gtk_widget_get_name(SettingsSkillsDisclosureStyle::toggle(group)), "settingsSkillsDisclosureToggle");
  EXPECT_GE(gtk_widget_get_height(SettingsSkillsDisclosureStyle::toggle(group)), 28);
  EXPECT_FALSE(gtk_widget_get_visible(view_->pageFailureCard()));
  EXPECT_FALSE(gtk_widget_get_visible(view_->operationFailureCard()));
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), skillsPicture("collapsed"));

  // The first load runs once the page is shown; expanded meanwhile, the card shows the loading indicator.
  ASSERT_TRUE(turnUntil([&] { return standInReceivedCount(R"("method":"skills/list")") == 1; }));
  expandSkills();  // a click at the header's middle, right of the title
  EXPECT_STREQ(iconOf(SettingsSkillsDisclosureStyle::chevron(group)), "pan-down-symbolic");
  ASSERT_TRUE(shown(view_->loadingIndicator()));
  EXPECT_NE(settingsFindLabel(view_->loadingIndicator(), "Loading…"), nullptr);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), skillsPicture("loading"));

  cue();
  ASSERT_TRUE(turnUntil([&] { return handleIdle() && shown(view_->skillRow(skillPath("alpha"))); }));
  turnFor(150ms);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), skillsPicture("listed"));
  // One row per skill in the handle's order, each with its scope text; an unknown scope's own text never shows.
  GtkWidget* previous = nullptr;
  for (const auto& skill : handle_->skills()) {
    GtkWidget* row = view_->skillRow(skill.path);
    ASSERT_TRUE(shown(row)) << skill.name;
    if (previous) {
      EXPECT_EQ(gtk_widget_get_prev_sibling(row), previous) << skill.name;
    }
    previous = row;
  }
  EXPECT_NE(settingsFindLabel(view_->skillRow(skillPath("alpha")), "User"), nullptr);
  EXPECT_NE(settingsFindLabel(view_->skillRow(skillPath("ledger")), "Repository"), nullptr);
  EXPECT_NE(settingsFindLabel(view_->skillRow(skillPath("zeta")), "Other"), nullptr);
  EXPECT_EQ(settingsFindLabel(view_->skillRow(skillPath("zeta")), "galaxy-wide"), nullptr);
  GtkWidget* description = settingsFindLabel(view_->skillRow(skillPath("ledger")), std::string(kLongDescription));
  ASSERT_NE(description, nullptr);
  EXPECT_TRUE(pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(description)))) << "cut to three lines";
  EXPECT_EQ(pango_layout_get_line_count(gtk_label_get_layout(GTK_LABEL(description))), 3);
  EXPECT_TRUE(gtk_switch_get_active(GTK_SWITCH(view_->skillToggle(skillPath("alpha")))));
  EXPECT_FALSE(gtk_switch_get_active(GTK_SWITCH(view_->skillToggle(skillPath("zeta")))));

  // Switched off: logged, written, and pending with the switch still on until the pass that follows ends.
  click(view_->skillToggle(skillPath("alpha")));
  ASSERT_TRUE(turnUntil([&] { return standInReceivedCount(R"("method":"skills/list")") == 2; }));
  turnFor(100ms);
  EXPECT_EQ(loggedEvents("skill_enabled_toggled"), std::vector<std::string>{"false"});
  EXPECT_EQ(receivedParams("skills/config/write"),
            std::vector{VadedJSONValue(VadedJSONObject{{"path", skillPath("alpha")}, {"name", nullptr}, {"enabled", false}})});
  ASSERT_TRUE(shown(view_->skillProgress(skillPath("alpha"))));
  EXPECT_FALSE(gtk_widget_get_sensitive(view_->skillToggle(skillPath("alpha"))));
  EXPECT_EQ(view_->skillProgress(skillPath("ledger")), nullptr);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), skillsPicture("pending"));

  cue();
  ASSERT_TRUE(turnUntil([&] { return handleIdle() && view_->skillProgress(skillPath("alpha")) == nullptr; }));
  turnFor(100ms);
  EXPECT_FALSE(gtk_switch_get_active(GTK_SWITCH(view_->skillToggle(skillPath("alpha")))));
  EXPECT_TRUE(gtk_widget_get_sensitive(view_->skillToggle(skillPath("alpha"))));

  // Collapsing hides the rows again.
  click(SettingsSkillsDisclosureStyle::toggle(group));
  ASSERT_TRUE(turnUntil([&] { return !SettingsSkillsDisclosureStyle::isExpanded(group); }));
  EXPECT_FALSE(shown(view_->skillRow(skillPath("alpha"))));
}

TEST_F(SettingsAgentExtensionsViewTest, AFailedSkillsReadAndARefusedChangeShowWhereTheyHappened) {
  const std::string alpha = skillRecord(skillPath("alpha"), "alpha", "system", true, "Keeps the agent's notes.");
  startWith(R"({"extensions": {"skills": [)" + alpha + R"(]}, "rules": [
    {"on": "request", "method": "skills/list", "times": 1, "do": [{"op": "respond", "error": {"code": -32600, "message": "no"}}]},
    {"on": "request", "method": "skills/config/write", "do": [{"op": "respond", "error": {"code": -32600, "message": "no"}}]}]})");
  show(AgentRuntimeLaunchState::ready(VadedAppServerProcessIdentity{}));
  ASSERT_TRUE(turnUntil([&] { return handle_->phase().kind == SettingsPhase::ready && handle_->skillsFailure(); }));
  expandSkills();

  // Only the failure row, with its refresh button, while no skill was ever read.
  ASSERT_TRUE(shown(view_->skillsFailureRow()));
  EXPECT_NE(settingsFindLabel(view_->skillsFailureRow(), "This section could not be loaded. Try again."), nullptr);
  EXPECT_EQ(view_->emptyLabel(), nullptr);
  EXPECT_EQ(view_->skillRow(skillPath("alpha")), nullptr);
  EXPECT_FALSE(gtk_widget_get_visible(view_->pageFailureCard())) << "the pass itself ended ready";
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), skillsPicture("skills-failure"));

  click(view_->skillsRefreshButton());
  ASSERT_TRUE(turnUntil([&] { return handleIdle() && shown(view_->skillRow(skillPath("alpha"))); }));
  EXPECT_EQ(view_->skillsFailureRow(), nullptr);
  EXPECT_NE(settingsFindLabel(view_->skillRow(skillPath("alpha")), "System"), nullptr);
  EXPECT_TRUE(loggedEvents("extensions_refresh_clicked").empty()) << "the skills refresh is not logged";

  // A change the runtime refuses shows the operation failure card; the switch stays as the handle holds it.
  click(view_->skillToggle(skillPath("alpha")));
  ASSERT_TRUE(turnUntil([&] { return gtk_widget_get_visible(view_->operationFailureCard()) && handleIdle(); }));
  turnFor(150ms);
  EXPECT_TRUE(gtk_switch_get_active(GTK_SWITCH(view_->skillToggle(skillPath("alpha")))));
  EXPECT_TRUE(gtk_switch_get_state(GTK_SWITCH(view_->skillToggle(skillPath("alpha")))));
  EXPECT_NE(settingsFindLabel(view_->operationFailureCard(), "This section could not be loaded. Try again."), nullptr);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), skillsPicture("operation-failure"));
}

TEST_F(SettingsAgentExtensionsViewTest, AFailedFullRefreshShowsThePageFailureCardWhoseButtonRefreshesAgain) {
  compose("{}");
  handle_ = makeHandle(AgentRuntimeService(AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable()), home());
  show(AgentRuntimeLaunchState::ready(VadedAppServerProcessIdentity{}));
  ASSERT_TRUE(turnUntil([&] { return handle_->phase().kind == SettingsPhase::failed && gtk_widget_get_visible(view_->pageFailureCard()); }));
  EXPECT_FALSE(gtk_widget_get_visible(view_->operationFailureCard()));
  expandSkills();
  // Nothing was read and nothing failed to be read: the empty label.
  ASSERT_TRUE(shown(view_->emptyLabel()));
  EXPECT_NE(settingsFindLabel(view_->emptyLabel(), "No skills found"), nullptr);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), skillsPicture("page-failure"));

  const auto passes = handle_->refreshPassCount();
  click(view_->pageRefreshButton());
  ASSERT_TRUE(turnUntil([&] { return handle_->refreshPassCount() == passes + 1 && handle_->phase().kind == SettingsPhase::failed; }));
  EXPECT_EQ(loggedEvents("extensions_refresh_clicked").size(), 1u);
  EXPECT_TRUE(gtk_widget_get_visible(view_->pageFailureCard()));

  // With the runtime not ready the runtime's banner speaks for it: no card.
  page_->setAgentRuntimeLaunchState(AgentRuntimeLaunchState::stopped());
  EXPECT_FALSE(gtk_widget_get_visible(view_->pageFailureCard()));
}

TEST_F(SettingsAgentExtensionsViewTest, RightToLeftTheRowsMirror) {
  const std::string alpha = skillRecord(skillPath("alpha"), "alpha", "user", true, "Writes letters in the user's voice.");
  startWith(R"({"extensions": {"skills": [)" + alpha + "]}}");
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  show(AgentRuntimeLaunchState::ready(VadedAppServerProcessIdentity{}), WayfernLanguage::arabic);
  ASSERT_TRUE(turnUntil([&] { return handleIdle() && handle_->skills().size() == 1; }));
  expandSkills();
  ASSERT_TRUE(shown(view_->skillRow(skillPath("alpha"))));
  turnFor(150ms);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), skillsPicture("arabic"));

  // The toggle sits at the row's left edge, the texts at its right.
  GtkWidget* row = view_->skillRow(skillPath("alpha"));
  const graphene_rect_t toggle = testing::settingsBounds(view_->skillToggle(skillPath("alpha")), row);
  const graphene_rect_t name = testing::settingsBounds(settingsFindLabel(row, "alpha"), row);
  EXPECT_LT(toggle.origin.x, name.origin.x);
  EXPECT_NE(settingsFindLabel(row, "المستخدم"), nullptr);
  EXPECT_NE(settingsFindLabel(view_->skillsGroup(), "المهارات"), nullptr);
}

TEST_F(SettingsAgentExtensionsViewTest, AServerAddedThroughTheEditorReachesTheRuntimeAndShowsItsStatusInTheSection) {
  startWith(R"({"configuration": {"user": {}}, "extensions": {"skills": [)" +
            skillRecord(skillPath("alpha"), "alpha", "user", true, "Writes letters in the user's voice.") + "]}}");
  std::shared_ptr<SettingsMcpConfigurationSectionView> mcp;
  std::weak_ptr<SettingsMcpConfigurationEditorSheet> sheet;
  const auto executor = main_.get_executor();
  SettingsMcpSectionPresenters presenters{
      .presentEditor =
          [&sheet, executor](GtkWidget* anchor, std::shared_ptr<SettingsMcpConfigurationSection> section) -> std::shared_ptr<void> {
            auto shown = SettingsMcpConfigurationEditorSheet::present(anchor, std::move(section), executor, WayfernLanguage::english);
            sheet = shown;
            return shown;
          },
      .presentResource =
          [this, executor](GtkWidget* anchor, AgentMcpServer server, AgentMcpResource resource) {
            return presentSettingsMcpResourceViewer(anchor, handle_, std::move(server), std::move(resource), executor,
                                                    WayfernLanguage::english);
          },
      .openURL = {}};
  show(AgentRuntimeLaunchState::ready(VadedAppServerProcessIdentity{}), WayfernLanguage::english,
       {.makeMcpConfigurationSection = [&] {
         mcp = std::make_shared<SettingsMcpConfigurationSectionView>(handle_, executor, WayfernLanguage::english, presenters);
         return SettingsPageContent{mcp->widget(), mcp};
       }});
  const auto& section = *mcp->section();
  ASSERT_TRUE(turnUntil([&] { return handleIdle() && section.model()->snapshot() && !section.model()->isLoading(); }));
  EXPECT_EQ(gtk_widget_get_prev_sibling(mcp->widget()), view_->skillsCard()) << "the section follows the skills card";

  // Add: the editor sheet over the page, a stdio server typed in, Save.
  click(testing::settingsFindNamed(mcp->widget(), "settingsMcpAdd"));
  ASSERT_TRUE(turnUntil([&] { return !sheet.expired() && sheet.lock()->window() && gtk_widget_get_mapped(sheet.lock()->window()); }));
  turnFor(150ms);
  const auto controls = sheet.lock()->editor().controls();
  gtk_editable_set_text(GTK_EDITABLE(controls.name), "docs");
  gtk_drop_down_set_selected(GTK_DROP_DOWN(controls.transport), 1);
  ASSERT_TRUE(turnUntil([&] { return gtk_widget_is_visible(controls.command); }));
  gtk_editable_set_text(GTK_EDITABLE(controls.command), "npx");
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(controls.arguments)), "-y\npkg", -1);
  turnFor(100ms);
  platform::testing::saveWidgetPicture(gtk_window_get_child(GTK_WINDOW(sheet.lock()->window())), skillsPicture("mcp-editor"));
  click(controls.save);
  ASSERT_TRUE(turnUntil([&] { return sheet.expired() && !section.model()->isMutating() && !section.model()->isLoading(); }));

  // The runtime's user configuration holds the server, and the section shows the runtime's status of it:
  // up, without a sign-in.
  const auto writes = receivedParams("config/batchWrite");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(*writes[0].find("edits")->ifArray()->at(0).find("keyPath"), VadedJSONValue("mcp_servers.docs"));
  const auto stored = json(foundation::testing::readTestFile(standInFile("user-config.json")));
  const auto* servers = stored.find("config") ? stored.find("config")->find("mcp_servers") : nullptr;
  const auto* docs = servers ? servers->find("docs") : nullptr;
  ASSERT_NE(docs, nullptr) << foundation::writeJson(stored).value();
  EXPECT_EQ(*docs->find("command"), VadedJSONValue("npx"));
  EXPECT_EQ(*docs->find("args"), VadedJSONValue(VadedJSONArray{"-y", "pkg"}));
  const auto statusOf = [&] {
    GtkWidget* status = testing::settingsFindNamed(testing::settingsFindNamed(mcp->widget(), "docs"), "settingsMcpStatusText");
    return status ? std::string(gtk_label_get_text(GTK_LABEL(status))) : std::string("<none>");
  };
  ASSERT_TRUE(turnUntil([&] { return statusOf() == settingsText(kSettingsExtensionsMcpNoSignIn, WayfernLanguage::english); }))
      << statusOf();
  EXPECT_EQ(handle_->mcpServers().size(), 1u);
  turnFor(150ms);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), skillsPicture("mcp-added"));
}

}  // namespace
}  // namespace wayfern
