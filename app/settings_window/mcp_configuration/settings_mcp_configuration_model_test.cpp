// The MCP configuration model against the real extension settings handle, the real bus and the
// stand-in runtime over real pipes: reading the user layer, adding, renaming and removing servers
// with what the runtime then reports, the refusals, failures and overridden writes, and what each
// tells analytics and error reporting.
#include "app/settings_window/mcp_configuration/settings_mcp_configuration_model.hpp"

#include <gtest/gtest.h>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"

namespace wayfern {
namespace {

using TextParameters = std::map<std::string, std::string>;

class SettingsMcpConfigurationModelTest : public testing::ExtensionSettingsHandleFixture {
 protected:
  void startModelWith(std::string_view scenario) {
    startWith(scenario);
    model_ = std::make_shared<SettingsMcpConfigurationModel>(handle_);
    model_->addObserver([this] { mutatingSeen_.push_back(model_->isMutating()); });
  }

  static SettingsMcpConfigurationDraft stdioDraft(std::string name, std::string command, std::string arguments = "") {
    auto draft = SettingsMcpConfigurationDraft::make();
    draft.transport = SettingsMcpTransport::stdio;
    draft.name = std::move(name);
    draft.command = std::move(command);
    draft.arguments = std::move(arguments);
    return draft;
  }

  std::vector<std::string> configuredNames() const {
    std::vector<std::string> names;
    for (const auto& server : model_->snapshot().value().servers) names.push_back(server.name);
    return names;
  }
  std::vector<std::string> runtimeNames() const {
    std::vector<std::string> names;
    for (const auto& server : handle_->mcpServers()) names.push_back(server.name);
    return names;
  }

  // The events whose name starts with "mcp_config_", with their text parameters apart from the
  // pipeline's stamps.
  std::vector<std::pair<std::string, TextParameters>> events() const {
    std::vector<std::pair<std::string, TextParameters>> found;
    for (const auto& event : analytics_->callsOf<testing::LoggedEvent>()) {
      if (!event.name.starts_with("mcp_config_")) continue;
      TextParameters parameters;
      for (const auto& [key, value] : event.parameters) {
        if (const auto* text = value.ifString(); text && key != "service_environment") parameters[key] = *text;
      }
      found.emplace_back(event.name, std::move(parameters));
    }
    return found;
  }
  std::size_t nonFatalReports() const {
    EXPECT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(testing::kIdleDeadline));
    return analytics_->callsOf<platform::NonFatalExceptionModel>().size();
  }

  testing::ScopedRecordingClient analytics_;
  std::shared_ptr<SettingsMcpConfigurationModel> model_;
  std::vector<bool> mutatingSeen_;  // isMutating at every notification
};

TEST_F(SettingsMcpConfigurationModelTest, AnAddedServerReachesTheRuntimeAndIsRenamedAndRemovedThroughTheSnapshot) {
  startModelWith(R"({"configuration": {"user": {}}, "extensions": {}})");
  EXPECT_FALSE(runOnMain(model_->save(stdioDraft("docs", "docs-server"), "editor"))) << "nothing read yet";
  EXPECT_TRUE(receivedParams("config/batchWrite").empty());
  EXPECT_TRUE(events().empty());

  runOnMain(model_->load());
  ASSERT_TRUE(model_->snapshot());
  EXPECT_TRUE(model_->snapshot()->servers.empty());
  EXPECT_FALSE(model_->isLoading());

  ASSERT_TRUE(runOnMain(model_->save(stdioDraft("docs", "docs-server", "-y\npkg"), "editor")));
  EXPECT_FALSE(model_->isMutating());
  EXPECT_FALSE(model_->failureCode());
  const auto written = *receivedParams("config/batchWrite").at(0).find("edits");
  const auto& edit = written.ifArray()->at(0);
  EXPECT_EQ(*edit.findString("keyPath"), "mcp_servers.docs");
  EXPECT_EQ(*edit.find("value"), json(R"({"args": ["-y", "pkg"], "command": "docs-server", "enabled": true,
                                         "required": false, "supports_parallel_tool_calls": false})"));
  // The model read the snapshot again; the runtime reports the new server.
  EXPECT_EQ(configuredNames(), std::vector<std::string>{"docs"});
  EXPECT_EQ(runtimeNames(), std::vector<std::string>{"docs"});
  const auto& configured = model_->snapshot()->servers.at(0);
  ASSERT_TRUE(configured.isEditable());
  const auto reopened = SettingsMcpConfigurationDraft::make(configured.editableConfiguration);
  EXPECT_EQ(reopened.arguments, "-y\npkg");

  // Renaming is an update of the server under its old name.
  auto renamed = reopened;
  renamed.name = "docs2";
  ASSERT_TRUE(runOnMain(model_->save(renamed, "server_row")));
  EXPECT_EQ(configuredNames(), std::vector<std::string>{"docs2"});
  EXPECT_EQ(runtimeNames(), std::vector<std::string>{"docs2"});

  runOnMain(model_->deleteServer(model_->snapshot()->servers.at(0)));
  EXPECT_TRUE(model_->snapshot()->servers.empty());
  EXPECT_TRUE(runtimeNames().empty());
  EXPECT_FALSE(model_->failureCode());

  const TextParameters created{{"operation_mode", "create"},  {"transport", "stdio"}, {"auth_mode", "none"},
                               {"enabled", "true"},           {"required", "false"},  {"entry_point", "editor"},
                               {"write_status", "effective"}, {"surface", "settings"}};
  auto edited = created;
  edited["operation_mode"] = "edit";
  edited["entry_point"] = "server_row";
  EXPECT_EQ(events(), (std::vector<std::pair<std::string, TextParameters>>{
                          {"mcp_config_save_succeeded", created},
                          {"mcp_config_save_succeeded", edited},
                          {"mcp_config_delete_succeeded", {{"write_status", "effective"}, {"surface", "settings"}}}}));
  EXPECT_EQ(nonFatalReports(), 0u);
}

TEST_F(SettingsMcpConfigurationModelTest, RenamingAnHTTPSServerWritesItsHiddenSettingsBackUnderTheNewName) {
  startModelWith(R"({"configuration": {"user": {"mcp_servers": {"docs": {"url": "https://h.example/mcp",
                       "http_headers": {"X-Team": "core"}, "bearer_token_env_var": "DOCS_TOKEN",
                       "scopes": ["read", "write"]}}}}, "extensions": {}})");
  runOnMain(model_->load());
  auto draft = SettingsMcpConfigurationDraft::make(model_->snapshot()->servers.at(0).editableConfiguration);
  draft.name = "docs2";
  ASSERT_TRUE(runOnMain(model_->save(draft, "editor")));
  const auto edits = *receivedParams("config/batchWrite").at(0).find("edits");
  ASSERT_EQ(edits.ifArray()->size(), 2u) << "an update of the server under its old name";
  EXPECT_EQ(*edits.ifArray()->at(0).findString("keyPath"), "mcp_servers.docs");
  EXPECT_EQ(*edits.ifArray()->at(1).findString("keyPath"), "mcp_servers.docs2");
  EXPECT_EQ(foundation::writeJson(*edits.ifArray()->at(1).find("value")).value(),
            R"({"bearer_token_env_var":"DOCS_TOKEN","enabled":true,"http_headers":{"X-Team":"core"},"required":false,)"
            R"("scopes":["read","write"],"supports_parallel_tool_calls":false,"url":"https://h.example/mcp"})");
  EXPECT_EQ(configuredNames(), std::vector<std::string>{"docs2"});
}

TEST_F(SettingsMcpConfigurationModelTest, ADraftWithoutConfigurationOrRefusedByTheHandleFailsWithItsCode) {
  startModelWith(R"({"configuration": {"user": {"mcp_servers": {"docs": {"command": "d"}}}}, "extensions": {}})");
  runOnMain(model_->load());
  mutatingSeen_.clear();

  // A URL the parser rejects: no request, no report, isMutating untouched.
  auto unparsable = SettingsMcpConfigurationDraft::make();
  unparsable.name = "web";
  unparsable.url = "https://h.example/my mcp";
  EXPECT_FALSE(runOnMain(model_->save(unparsable, "editor")));
  EXPECT_EQ(model_->failureCode(), "mcpConfigurationInvalidURL");
  EXPECT_EQ(mutatingSeen_, std::vector<bool>{false}) << "only the failure code changed";
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].first, "mcp_config_save_failed");
  EXPECT_EQ(events()[0].second.at("failure_code"), "mcpConfigurationInvalidURL");
  EXPECT_EQ(events()[0].second.at("transport"), "https");
  EXPECT_TRUE(events()[0].second.contains("failure_category"));
  EXPECT_EQ(nonFatalReports(), 0u);

  // Refused by the handle before anything is written, each with its code and a report.
  const std::pair<SettingsMcpConfigurationDraft, std::string> refused[] = {
      {stdioDraft("files", "npx", "a\n"), "mcpConfigurationInvalidArgument"},
      {stdioDraft("docs", "npx"), "mcpConfigurationConflict"},
      {stdioDraft("my.files", "npx"), "mcpConfigurationInvalidName"},
  };
  for (const auto& [draft, code] : refused) {
    EXPECT_FALSE(runOnMain(model_->save(draft, "editor"))) << code;
    EXPECT_EQ(model_->failureCode(), code);
    EXPECT_FALSE(model_->isMutating());
    EXPECT_EQ(events().back().first, "mcp_config_save_failed");
    EXPECT_EQ(events().back().second.at("failure_code"), code);
  }
  EXPECT_TRUE(receivedParams("config/batchWrite").empty());
  EXPECT_EQ(nonFatalReports(), std::size(refused));
  EXPECT_EQ(configuredNames(), std::vector<std::string>{"docs"}) << "no reload after a failed write";

  // Removing a server the snapshot no longer holds as editable.
  auto gone = model_->snapshot()->servers.at(0);
  gone.name = "elsewhere";
  runOnMain(model_->deleteServer(gone));
  EXPECT_EQ(model_->failureCode(), "mcpConfigurationUnavailable");
  EXPECT_EQ(events().back(), (std::pair<std::string, TextParameters>{
                                 "mcp_config_delete_failed",
                                 {{"surface", "settings"},
                                  {"failure_category", events().back().second.at("failure_category")},
                                  {"failure_code", "mcpConfigurationUnavailable"}}}));

  // A read or a write that starts clears the code.
  runOnMain(model_->load());
  EXPECT_FALSE(model_->failureCode());
}

TEST_F(SettingsMcpConfigurationModelTest, AnOverriddenWriteIsCommittedReloadedReportedAndReturnsFalse) {
  startModelWith(R"({"configuration": {"user": {}, "overrides": {"mcp_servers": {"docs": {"enabled": false}}}},
                     "extensions": {}})");
  runOnMain(model_->load());
  EXPECT_FALSE(runOnMain(model_->save(stdioDraft("docs", "docs-server"), "editor")));
  EXPECT_EQ(model_->failureCode(), "mcpConfigurationWrittenButOverridden");
  EXPECT_FALSE(model_->isMutating());
  EXPECT_EQ(configuredNames(), std::vector<std::string>{"docs"}) << "the write was committed and read back";
  EXPECT_EQ(model_->snapshot()->expectedVersion, "stand-in-v2");
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].first, "mcp_config_save_failed");
  EXPECT_EQ(events()[0].second.at("write_status"), "overridden");
  EXPECT_EQ(events()[0].second.at("failure_code"), "settingsOverridden");
  ASSERT_EQ(nonFatalReports(), 1u);
  const auto report = analytics_->callsOf<platform::NonFatalExceptionModel>().at(0);
  EXPECT_NE((report.name + report.reason).find("overridden"), std::string::npos) << report.name << " " << report.reason;
}

TEST_F(SettingsMcpConfigurationModelTest, OneWriteAtATimeAndAnUnknownOutcomeIsLoggedAsSuch) {
  startModelWith(R"({"configuration": {"user": {"mcp_servers": {"docs": {"command": "d"}}}}, "extensions": {},
                     "rules": [{"on": "request", "method": "config/batchWrite", "do": [{"op": "hold"}]}]})");
  runOnMain(model_->load());
  auto saving = begin(model_->save(stdioDraft("files", "npx"), "editor"));
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount(R"("method":"config/batchWrite")") == 1; }));
  ASSERT_TRUE(model_->isMutating());

  // While it runs, a second save and a removal are refused at once; a read may run.
  EXPECT_FALSE(runOnMain(model_->save(stdioDraft("notes", "npx"), "editor")));
  runOnMain(model_->deleteServer(model_->snapshot()->servers.at(0)));
  runOnMain(model_->load());
  EXPECT_EQ(standInReceivedCount(R"("method":"config/batchWrite")"), 1);
  EXPECT_FALSE(model_->failureCode());

  // The write's deadline passes without an answer: it may or may not have been carried out.
  awaitSleepersDueWithin(1, std::chrono::seconds(31));
  clock_.advance(std::chrono::seconds(31));
  EXPECT_FALSE(finish(saving));
  ASSERT_TRUE(model_->failureCode());
  EXPECT_TRUE(model_->failureCode()->ends_with("OutcomeUnknown")) << *model_->failureCode();
  EXPECT_FALSE(model_->isMutating());
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].first, "mcp_config_save_outcome_unknown");
  EXPECT_EQ(events()[0].second.at("failure_code"), *model_->failureCode());
}

TEST_F(SettingsMcpConfigurationModelTest, AFailedReadKeepsTheSnapshotAndASecondReadWhileOneRunsStartsNothing) {
  startModelWith(R"({"configuration": {"user": {"mcp_servers": {"docs": {"command": "d"}}}}, "extensions": {},
                     "rules": [{"on": "request", "method": "config/read", "times": 1, "do": [{"op": "hold"}]},
                               {"on": "request", "method": "config/mcpServer/reload",
                                "do": [{"op": "respond"},
                                       {"op": "release", "error": {"code": -32603, "message": "busy"}}]}]})");
  auto loading = begin(model_->load());
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount(R"("method":"config/read")") == 1; }));
  ASSERT_TRUE(model_->isLoading());
  runOnMain(model_->load());
  EXPECT_EQ(standInReceivedCount(R"("method":"config/read")"), 1) << "no second read";
  runOnMain(handle_->reloadMcp());  // its answer fails the held read
  finish(loading);
  EXPECT_FALSE(model_->snapshot());
  EXPECT_EQ(model_->failureCode(), "serverError.-32603");
  EXPECT_FALSE(model_->isLoading());
  EXPECT_EQ(nonFatalReports(), 0u) << "a server error is the bus's to report";

  runOnMain(model_->load());
  EXPECT_EQ(configuredNames(), std::vector<std::string>{"docs"});
  EXPECT_FALSE(model_->failureCode());

  // The runtime goes away: the read fails, the snapshot stays.
  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::unavailable())));
  runOnMain(model_->load());
  ASSERT_TRUE(model_->failureCode());
  EXPECT_EQ(configuredNames(), std::vector<std::string>{"docs"});
  EXPECT_FALSE(model_->isLoading());
  EXPECT_EQ(nonFatalReports(), 1u) << "a runtime gone is reported";
}

}  // namespace
}  // namespace wayfern
