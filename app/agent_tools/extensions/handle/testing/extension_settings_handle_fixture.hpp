#pragma once
// An extension settings handle over the real bus whose child is the stand-in runtime, scripted per test,
// over real pipes. The handle's main thread is the test's own context, which the test runs until what
// it waits for holds; the handle's debounce and the bus's deadlines run on the fixture's virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "app/agent_runtime/bus/testing/main_context_bus_fixture.hpp"
#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"

namespace wayfern::testing {

// The person's browser as the handle sees it: the address is checked as the system opener checks it,
// then recorded; `refuse` makes every opening fail as a browser that took none.
class RecordingAuthorizationOpener final : public AgentOAuthAuthorizationOpening {
 public:
  std::expected<void, AgentOAuthAuthorizationOpenFailure> openAuthorizationURL(const std::string& serverName,
                                                                               const std::string& url) override {
    auto valid = validateOAuthAuthorizationURL(serverName, url);
    if (!valid) return std::unexpected(valid.error());
    if (refuse) return std::unexpected(AgentOAuthAuthorizationOpenFailure::systemOpenRejected);
    opened.push_back({serverName, *valid});
    return {};
  }
  bool refuse = false;
  std::vector<std::pair<std::string, std::string>> opened;
};

struct ReportedOperationFailure {
  std::string domain;
  std::string operation;
  std::string code;
  friend bool operator==(const ReportedOperationFailure&, const ReportedOperationFailure&) = default;
};

class ExtensionSettingsHandleFixture : public MainContextBusFixture {
 protected:
  // Composes and starts the bus with the stand-in following `scenario`, then makes the handle.
  void startWith(std::string_view scenario) {
    compose(scenario);
    start();
    handle_ = makeHandle(AgentRuntimeService(bus_), home());
  }

  std::shared_ptr<AgentExtensionSettingsHandle> makeHandle(AgentRuntimeService runtime,
                                                           std::optional<std::filesystem::path> workspace) {
    return std::make_shared<AgentExtensionSettingsHandle>(AgentExtensionSettingsHandle::Dependencies{
        .mainExecutor = main_.get_executor(),
        .runtime = std::move(runtime),
        .skillsWorkspaceURL = std::move(workspace),
        .authorizationOpener = opener_,
        .readMcpList = AgentExtensionSettingsHandle::defaultReadMcpList(clock_),
        .clock = &clock_,
        .reportOperationFailure =
            [failures = failures_](std::string_view domain, std::string_view operation,
                                   const AgentExtensionSettingsFailure& failure) {
              failures->push_back({std::string(domain), std::string(operation), failure.code()});
            },
        .collationLocale = "en_US"});
  }

  // Runs the main thread until `condition` holds (false after 20 s).
  bool runUntil(const std::function<bool()>& condition) {
    return main_.runUntil(condition, std::chrono::milliseconds(2));
  }

  // Starts `operation` on the main thread; `runUntil` or `finish` drives it.
  template <class T>
  std::future<T> begin(boost::asio::awaitable<T> operation) {
    return main_.begin(std::move(operation));
  }
  template <class T>
  T finish(std::future<T>& pending) {
    return main_.finish(pending, std::chrono::milliseconds(2));
  }
  template <class T>
  T runOnMain(boost::asio::awaitable<T> operation) {
    auto pending = begin(std::move(operation));
    return finish(pending);
  }

  // The params of every request of `method` the stand-in received, in order.
  std::vector<VadedJSONValue> receivedParams(std::string_view method) const {
    std::vector<VadedJSONValue> params;
    if (!std::filesystem::exists(standInFile("received.jsonl"))) return params;
    const auto received = readTestFile(standInFile("received.jsonl"));
    for (std::size_t start = 0, end; (end = received.find('\n', start)) != std::string::npos; start = end + 1) {
      const auto line = foundation::readJson(std::string_view(received).substr(start, end - start));
      if (!line || !line->find("id")) continue;
      const auto* lineMethod = line->findString("method");
      if (!lineMethod || *lineMethod != method) continue;
      const auto* lineParams = line->find("params");
      params.push_back(lineParams ? *lineParams : VadedJSONValue());
    }
    return params;
  }

  static VadedJSONValue json(std::string_view text) { return foundation::readJson(text).value(); }

  std::shared_ptr<RecordingAuthorizationOpener> opener_ = std::make_shared<RecordingAuthorizationOpener>();
  std::shared_ptr<std::vector<ReportedOperationFailure>> failures_ = std::make_shared<std::vector<ReportedOperationFailure>>();
  std::shared_ptr<AgentExtensionSettingsHandle> handle_;
};

// A status entry as the runtime lists an MCP server.
inline std::string mcpServerEntry(std::string_view name, std::string_view resources = "[]") {
  return std::string(R"({"name": ")") + std::string(name) +
         R"(", "authStatus": "notLoggedIn", "tools": {}, "resources": )" + std::string(resources) +
         R"(, "resourceTemplates": []})";
}

// A skill record as "skills/list" lists one, under the agent home `home`.
inline std::string skillEntry(const std::filesystem::path& home, std::string_view name, bool enabled = true,
                              std::string_view scope = "user") {
  return std::string(R"({"name": ")") + std::string(name) + R"(", "description": "", "path": ")" +
         (home / "skills" / std::string(name) / "SKILL.md").string() + R"(", "scope": ")" + std::string(scope) +
         R"(", "enabled": )" + (enabled ? "true" : "false") + "}";
}

}  // namespace wayfern::testing
