#pragma once
// The plugin management model over the real extension settings handle and bus, whose runtime is the
// stand-in as the bus's child over real pipes, scripted with a plugin setup per test. The model's
// six-hour period runs on a virtual clock of its own; analytics and error reports go to a recording client.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"
#include "app/settings_window/plugin_management/settings_plugin_management_model.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern::testing {

// A plugin as the stand-in's plugin setup lists it: its summary, whose members `summaryMembers` (JSON
// members, as text) add to or replace, then the plugin's own members (its detail, "appsNeedingAuth",
// "failures") when given.
inline std::string scriptedPlugin(std::string_view id, bool installed = false, std::string_view summaryMembers = "",
                                  std::string_view pluginMembers = "") {
  auto summary = foundation::readJson(R"({"id": ")" + std::string(id) + R"(", "name": ")" + std::string(id) +
                                      R"(", "installed": )" + (installed ? "true" : "false") +
                                      R"(, "enabled": true, "installPolicy": "AVAILABLE", "authPolicy": "ON_USE",
                                          "source": {"type": "remote"}})")
                     .value();
  const auto changes = foundation::readJson("{" + std::string(summaryMembers) + "}").value();
  for (const auto& [name, value] : *changes.ifObject()) summary.ifObject()->insert_or_assign(name, value);
  std::string text = R"({"summary": )" + foundation::writeJson(summary).value();
  if (!pluginMembers.empty()) text += ", " + std::string(pluginMembers);
  return text + "}";
}

// The scenario: a local marketplace "local-m" at "/srv/local-m" and a remote one "remote-m" with the given
// plugins, the plugin setup's further members, and the rules.
inline std::string pluginScenario(const std::vector<std::string>& localPlugins,
                                  const std::vector<std::string>& remotePlugins = {},
                                  std::string_view setupMembers = "", std::string_view rules = "[]",
                                  std::string_view extensionMembers = "") {
  const auto joined = [](const std::vector<std::string>& plugins) {
    std::string text;
    for (const auto& plugin : plugins) text += (text.empty() ? "" : ", ") + plugin;
    return text;
  };
  std::string text =
      R"({"extensions": {"plugins": {"marketplaces": [{"name": "local-m", "path": "/srv/local-m", "plugins": [)" +
      joined(localPlugins) + R"(]}, {"name": "remote-m", "plugins": [)" + joined(remotePlugins) + "]}]";
  if (!setupMembers.empty()) text += ", " + std::string(setupMembers);
  text += "}";
  if (!extensionMembers.empty()) text += ", " + std::string(extensionMembers);
  return text + R"(}, "rules": )" + std::string(rules) + "}";
}

using LoggedPluginEvent = std::pair<std::string, std::map<std::string, std::string>>;

class PluginManagementFixture : public ExtensionSettingsHandleFixture {
 protected:
  using Field = SettingsPluginManagementModel::Field;

  ~PluginManagementFixture() override { model_.reset(); }

  void startModel(std::string_view scenario) {
    startWith(scenario);
    model_ = SettingsPluginManagementModel::create(main_.get_executor(), makeHandlePluginSettingsBackend(handle_),
                                                   updateClock_);
    model_->addObserver([this](Field field) { changes_.push_back(field); });
  }

  // The stand-in's cue: a "model/list" on a channel of the test's own, which the rules answer by releasing
  // what they hold.
  void cue() {
    const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
    ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::modelList, json("{}"), channel->id(), std::nullopt,
                                           deadlineIn(std::chrono::seconds(30)), std::nullopt)));
  }
  // Runs the main thread until the stand-in has received `count` requests of `method`.
  bool receivedRequests(std::string_view method, std::size_t count) {
    return runUntil([&] { return receivedParams(method).size() >= count; });
  }

  // The catalog's entry of the plugin `key` ("marketplace::id").
  AgentPluginSummary entry(std::string_view key) const {
    for (auto& plugin : model_->catalog().value().allPlugins()) {
      if (pluginKey(plugin) == key) return plugin;
    }
    throw std::runtime_error("the catalog does not list " + std::string(key));
  }
  AgentPluginMarketplace marketplace(std::string_view name) const {
    for (const auto& entry : model_->catalog().value().marketplaces) {
      if (entry.name == name) return entry;
    }
    throw std::runtime_error("the catalog does not list the marketplace " + std::string(name));
  }

  // The plugin and marketplace outcome events, with their text parameters apart from the pipeline's stamps.
  std::vector<LoggedPluginEvent> outcomeEvents() const {
    std::vector<LoggedPluginEvent> found;
    for (const auto& event : analytics_->eventsWithoutStamps()) {
      if (!event.name.starts_with("plugin_") && !event.name.starts_with("marketplace_")) continue;
      std::map<std::string, std::string> parameters;
      for (const auto& [key, value] : event.parameters) {
        if (const auto* text = value.ifString()) parameters[key] = *text;
      }
      found.emplace_back(event.name, std::move(parameters));
    }
    return found;
  }
  // The non-fatal reports recorded so far (after the reporting queue has run what it holds).
  std::vector<platform::NonFatalExceptionModel> nonFatalReports() const {
    EXPECT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(kIdleDeadline));
    return analytics_->callsOf<platform::NonFatalExceptionModel>();
  }

  ScopedRecordingClient analytics_;
  foundation::VirtualClock updateClock_;
  std::shared_ptr<SettingsPluginManagementModel> model_;
  std::vector<Field> changes_;
};

}  // namespace wayfern::testing
