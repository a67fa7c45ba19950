// The settings window as the application makes it, over the stand-in runtime with the scenario that
// `./dev run --scenario computer-use` stages and the office tools prepared at the runtime's start from the
// download host stand-in, as `./dev run` prepares them. A person walks the sidebar: every page is left at
// once, while what it loads is under way, and again once its loads have ended or failed. The main thread
// is marked as the application's main loop marks it, so that a wait there stops the test as it stops the
// application. Each case composes the application once: each runs in a process of its own.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/agent_tools/office_tools/assembly/testing/office_tools_stand_in_package.hpp"
#include "app/agent_tools/office_tools/download/office_tools_download_route.hpp"
#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/window/settings_root_view.hpp"
#include "app/shell/composition/application_composition.hpp"
#include "app/shell/composition/testing/composition_test_inputs.hpp"
#include "app/shell/settings_pages/settings_page_factory.hpp"
#include "app/shell/settings_pages/settings_root_parts.hpp"
#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "stand_ins/download_host/download_host.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using Launch = AgentRuntimeLaunchState::Case;

// The office tools' download routed to the download host stand-in serving the build's package, with the
// build's release settings, for the test's process (the office tools read its environment).
class RoutedOfficeToolsDownload {
 public:
  RoutedOfficeToolsDownload() {
    const auto package = office_tools_testing::buildsStandInPackage();
    const std::string& url = officeToolsArchiveURL();
    const std::size_t host = std::string_view("https://").size();
    const std::size_t path = url.find('/', host);
    host_.publish(url.substr(path), foundation::testing::readTestFile(package.archive), "\"built\"");
    set(kOfficeToolsTestReleaseSettingsVariable, (package.archive.parent_path() / "release-settings.json").string());
    set(kOfficeToolsTestConnectToVariable, host_.connectTo(url.substr(host, path - host)));
    set(kOfficeToolsTestCertificateAuthorityVariable, stand_ins::testCaCertificate());
  }
  ~RoutedOfficeToolsDownload() {
    for (const auto& name : names_) ::unsetenv(name.c_str());
  }
  RoutedOfficeToolsDownload(const RoutedOfficeToolsDownload&) = delete;
  RoutedOfficeToolsDownload& operator=(const RoutedOfficeToolsDownload&) = delete;

 private:
  void set(std::string_view name, const std::string& value) {
    names_.emplace_back(name);
    ::setenv(names_.back().c_str(), value.c_str(), 1);
  }
  stand_ins::DownloadHost host_;
  std::vector<std::string> names_;
};

// Every label's text in the tree under `widget`.
void collectLabels(GtkWidget* widget, std::vector<std::string>& texts) {
  if (GTK_IS_LABEL(widget)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    collectLabels(child, texts);
  }
}

class SettingsWindowPagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run"; }

  // Starts the runtime with the shipped computer-use scenario, `rules` (a JSON array) added.
  void startTheComputerUseRuntime(const std::string& rules = "[]") {
    auto scenario = foundation::readJson(foundation::testing::readTestFile(
                        foundation::testing::buildPath("CT_STAND_IN_SCENARIOS_DIRECTORY") + "/computer-use.json"))
                        .value();
    scenario.ifObject()->insert_or_assign("rules", foundation::readJson(rules).value());
    foundation::testing::writeTestFile(*composition_->vadedHomeURL() / "stand-in" / "scenario.json",
                                       foundation::writeJson(scenario).value());
    composition_->run(composition_->appModel()->start()).get();
    const auto launched = testing::settledLaunchState(*composition_);
    ASSERT_EQ(launched.kind(), Launch::ready) << launched.plainText();
  }

  // The root view with the pages and the runtime banner the application gives it, in a shown window.
  void openTheWindow() {
    const auto model = composition_->appModel();
    root_ = std::make_unique<SettingsRootView>(
        SettingsRootNavigation::Dependencies{
            .state = &navigation_,
            .accountAccessAvailable = [model] { return model->corvaneAccounts().service() != nullptr; },
            .logScreenView = {},
            .logInteraction = {},
            .refreshSystemPermissions = {},
            .refreshLaunchAtLogin = {},
            .startExtensionRefresh = [handle = model->agentExtensionSettings()] { return startSettingsExtensionRefresh(handle); },
            .agentRuntimeReady = true},
        SettingsRootView::Parts{
            .makePage =
                [this, model](SettingsPage page, WayfernLanguage language) {
                  return makeSettingsPageContent(
                      page, SettingsPageContext{.composition = composition_.get(),
                                                .language = [language] { return language; },
                                                .interfaceLanguage = [] { return WayfernLanguage::english; },
                                                .navigation = &navigation_,
                                                .permissions = model->systemPermissions().get(),
                                                .globalShortcut = model->globalShortcutState().get(),
                                                .presentBugReport = {}});
                },
            .makeRuntimeBanner = [model](WayfernLanguage language) { return makeSettingsRuntimeBanner(model, language); }},
        WayfernLanguage::english);
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 1024, 800);
    gtk_window_set_child(window_, root_->widget());
    testing::settingsShow(window_);
  }

  // Leaves the window: its page goes with it, as when a person closes it.
  void closeTheWindow() {
    gtk_window_destroy(window_);
    window_ = nullptr;
    root_.reset();
  }

  // Clicks the sidebar row of every page in turn; with `settle`, each page's loads run a while first.
  void walkTheSidebar(std::chrono::milliseconds settle) {
    for (const SettingsPage page : root_->navigation().sidebarPages()) {
      SCOPED_TRACE(foundation::caseName(page));
      testing::settingsClick(root_->sidebarRow(page));
      ASSERT_TRUE(testing::settingsRunUntil([&] { return navigation_.selection() == page; }));
      if (settle.count() > 0) testing::settingsRunFor(settle);
    }
  }

  void showSkillsPage() {
    testing::settingsClick(root_->sidebarRow(SettingsPage::skillsAndMcp));
    ASSERT_TRUE(testing::settingsRunUntil([&] { return navigation_.selection() == SettingsPage::skillsAndMcp; }));
  }

  std::vector<std::string> shownLabels() const {
    std::vector<std::string> texts;
    collectLabels(root_->detail(), texts);
    return texts;
  }
  bool shows(const std::string& text) const { return testing::settingsFindLabel(root_->detail(), text) != nullptr; }
  bool showsWithin(const std::string& text) {
    return testing::settingsRunUntil([&] { return shows(text); }, kWaitLimit);
  }

  void TearDown() override {
    if (window_) closeTheWindow();
    EXPECT_EQ(composition_->run(composition_->appModel()->stopAgentRuntime()).get(), std::nullopt);
  }

  foundation::testing::TemporaryDirectory home_;
  RoutedOfficeToolsDownload officeTools_;
  std::unique_ptr<ApplicationComposition> composition_ = std::make_unique<ApplicationComposition>(
      testing::scratchCompositionInputs(foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE"), home_.path(), true));
  SettingsNavigationState navigation_;
  std::unique_ptr<SettingsRootView> root_;
  GtkWindow* window_ = nullptr;
};

TEST_F(SettingsWindowPagesTest, EveryPageIsLeftWhileItsLoadsRunAndOnceTheyEndedAndTheSkillsPageListsTheScenariosSkills) {
  startTheComputerUseRuntime();
  {
    const foundation::ScopedDisallowBlocking mainThread(foundation::kGtkMainThread);
    openTheWindow();
    walkTheSidebar(std::chrono::milliseconds(0));
    // The office tools were prepared at the start and registered: the runtime's skills list confirmed them.
    showSkillsPage();
    EXPECT_TRUE(showsWithin("window-tour")) << "the scenario's skills are listed";
    EXPECT_TRUE(shows("form-filling"));
    EXPECT_TRUE(showsWithin("Installed")) << "the office tools' registration read the skills list";
    walkTheSidebar(std::chrono::milliseconds(1500));
    showSkillsPage();
    EXPECT_TRUE(showsWithin("window-tour"));
    closeTheWindow();
  }
}

// The runtime answers the skills list with another shape (the echo of the request, as a runtime that does
// not know it), refuses the MCP servers' list and never answers the plugin catalog, whose read runs until
// its deadline: every page is left while those reads run and once they have failed, and what failed reads
// in words.
TEST_F(SettingsWindowPagesTest, EveryPageIsLeftWhileItsLoadsFailAndTheFailuresReadInWords) {
  startTheComputerUseRuntime(R"([
      {"on": "request", "method": "skills/list", "do": [{"op": "respond"}]},
      {"on": "request", "method": "mcpServerStatus/list",
       "do": [{"op": "respond", "error": {"code": -32603, "message": "the servers could not be listed"}}]},
      {"on": "request", "method": "plugin/list", "do": [{"op": "drop"}]}])");
  {
    const foundation::ScopedDisallowBlocking mainThread(foundation::kGtkMainThread);
    openTheWindow();
    walkTheSidebar(std::chrono::milliseconds(0));
    showSkillsPage();
    EXPECT_TRUE(showsWithin("This section could not be loaded. Try again."));
    EXPECT_TRUE(showsWithin(
        "skillsListResponseInvalid: The agent runtime's answer about the skills list could not be read."))
        << "the office tools' registration failed at the skills list";
    for (const auto& text : shownLabels()) EXPECT_EQ(text.find("Wayfern."), std::string::npos) << text;
    walkTheSidebar(std::chrono::milliseconds(1500));
    showSkillsPage();
    closeTheWindow();
  }
}

}  // namespace
}  // namespace wayfern
