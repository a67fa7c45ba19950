// The plugins section's reload when the runtime comes back, over the real handle, bus and stand-in
// runtime: only a catalog read that failed on the way to the runtime is repeated, and only for changes
// after the section came on screen.
#include "app/settings_window/plugins/settings_plugin_management_section.hpp"

#include <gtest/gtest.h>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kCatalog = R"({"marketplaces": [{"name": "tools", "path": "/srv/tools", "plugins": [
    {"id": "p", "name": "p", "installed": false, "enabled": true, "installPolicy": "AVAILABLE", "authPolicy": "ON_USE",
     "source": {"type": "remote"}}]}]})";

class SettingsPluginManagementSectionTest : public testing::ExtensionSettingsHandleFixture {
 protected:
  std::shared_ptr<SettingsPluginManagementSection> makeSection(AgentRuntimeLaunchState launchState) {
    return std::make_shared<SettingsPluginManagementSection>(
        SettingsPluginManagementSection::Dependencies{.backend = makeHandlePluginSettingsBackend(handle_),
                                                      .officeTools = nullptr,
                                                      .mainExecutor = main_.get_executor(),
                                                      .clock = &clock_,
                                                      .launchState = std::move(launchState)});
  }
  static bool settled(const SettingsPluginManagementModel& model) {
    return !model.isLoading() && !model.isAutomaticallyUpdating() &&
           (model.catalog().has_value() || model.catalogFailure().has_value());
  }
  std::vector<bool> listsForced() const {
    std::vector<bool> forced;
    for (const auto& params : receivedParams("plugin/list")) forced.push_back(*params.find("forceRefetch")->ifBool());
    return forced;
  }
  static AgentRuntimeLaunchState ready() { return AgentRuntimeLaunchState::ready(VadedAppServerProcessIdentity{}); }
  // Turns the main thread for a while, so that a read the section would start reaches the stand-in.
  void turnAWhile() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    (void)runUntil([&] { return std::chrono::steady_clock::now() >= until; });
  }
};

TEST_F(SettingsPluginManagementSectionTest, TheRuntimeBackAfterAReadFailedOnTheWayToItReadsTheCatalogOnce) {
  compose(R"({"extensions": {"pluginAnswers": {"plugin/list": )" + std::string(kCatalog) + "}}}");
  handle_ = makeHandle(AgentRuntimeService(bus_), home());
  const auto section = makeSection(AgentRuntimeLaunchState::notStarted());
  const auto& model = *section->model();
  // Ready before the section is shown: not a change it reacts to.
  section->setAgentRuntimeLaunchState(AgentRuntimeLaunchState::starting());
  foundation::OwnedTask<void> shown(main_.get_executor(), section->shown());
  ASSERT_TRUE(runUntil([&] { return settled(model); }));
  ASSERT_FALSE(model.catalog());
  ASSERT_TRUE(model.catalogFailedOnRuntimeConnection()) << model.catalogFailure()->code();

  start();
  section->setAgentRuntimeLaunchState(ready());
  ASSERT_TRUE(runUntil([&] { return model.catalog().has_value() && !model.isLoading(); }));
  EXPECT_EQ(listsForced(), std::vector<bool>{true});
  // Ready again (a new identity) is no change of readiness.
  section->setAgentRuntimeLaunchState(ready());
  turnAWhile();
  EXPECT_EQ(listsForced().size(), 1u);
}

TEST_F(SettingsPluginManagementSectionTest, TheRuntimeBackAfterAnyOtherFailedReadReadsNothing) {
  startWith(R"({"extensions": {"pluginAnswers": {"plugin/list": {"marketplaces": 5}}}})");
  const auto section = makeSection(AgentRuntimeLaunchState::starting());
  const auto& model = *section->model();
  foundation::OwnedTask<void> shown(main_.get_executor(), section->shown());
  ASSERT_TRUE(runUntil([&] { return settled(model) && listsForced().size() == 2; }));
  ASSERT_TRUE(model.catalogFailure());
  ASSERT_FALSE(model.catalogFailedOnRuntimeConnection());
  section->setAgentRuntimeLaunchState(ready());
  turnAWhile();
  EXPECT_EQ(listsForced().size(), 2u) << "no read starts";
}

}  // namespace
}  // namespace wayfern
