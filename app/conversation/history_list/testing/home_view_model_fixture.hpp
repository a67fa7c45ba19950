#pragma once
// A home view model over the real history catalog and list changes, on the real bus whose child is the
// stand-in runtime keeping threads (seeded per test) over real pipes. The model's main thread is the
// test's own: a context of its own that the test runs until what it waits for holds.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <fmt/format.h>

#include "app/agent_runtime/bus/testing/main_context_bus_fixture.hpp"
#include "app/conversation/history_catalog/services/agent_runtime_bus_conversation_list_evidence_source.hpp"
#include "app/conversation/history_catalog/services/conversation_history_catalog.hpp"
#include "app/conversation/history_catalog/services/conversation_history_list_changes.hpp"
#include "app/conversation/history_list/home_view_model.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "foundation/testing/io_context_wait.hpp"

namespace wayfern::testing {

// One kept thread of the stand-in: `activity` orders the list (higher first), `archived` lists it in the
// archived history only.
struct SeededThread {
  std::string id;
  std::string preview;
  std::int64_t activity = 0;
  bool archived = false;
};

inline std::string conversationsFile(const std::vector<SeededThread>& threads) {
  std::string records;
  for (const auto& thread : threads) {
    records += fmt::format(
        R"({}{{"archived": {}, "createdAt": 1700000000, "cwd": "/home/user", "id": "{}", "lastActivity": {}, "preview": "{}", "recencyAt": {}, "turns": []}})",
        records.empty() ? "" : ",", thread.archived ? "true" : "false", thread.id, thread.activity, thread.preview,
        1700000000 + thread.activity);
  }
  return fmt::format(R"({{"format": 1, "threadCount": {}, "turnCount": 0, "activity": {}, "threads": [{}]}})",
                     threads.size() + 1000, threads.size() + 1000, records);
}

// `count` threads "t-001"... with previews "Thread 1"..., the first the newest.
inline std::vector<SeededThread> numberedThreads(int count) {
  std::vector<SeededThread> threads;
  for (int index = 1; index <= count; ++index) {
    threads.push_back({fmt::format("t-{:03}", index), fmt::format("Thread {}", index), count - index + 1});
  }
  return threads;
}

class HomeViewModelFixture : public MainContextBusFixture {
 protected:
  // `rules` answer before the kept threads (a held archive, a refusal...).
  void startWith(const std::vector<SeededThread>& threads, const std::vector<std::string>& rules = {}) {
    writeTestFile(standInFile("conversations.json"), conversationsFile(threads));
    std::string joined;
    for (const auto& rule : rules) joined += (joined.empty() ? "" : ",") + rule;
    compose(R"({"conversations": {"reply": ["Done."]}, "rules": [)" + joined + "]}");
    identity_ = start();
    std::filesystem::create_directories(workspacesRoot());
    const auto resolver = ConversationHistoryWorkspaceResolver::available(
        std::make_shared<FileSystemConversationHistoryWorkspaceResolver>(workspacesRoot()));
    catalog_ = std::make_shared<ConversationHistoryCatalog>(io_.get_executor(),
                                                            ConversationHistoryCatalogLoader(bus_, resolver, clock_));
    listChanges_ = std::make_shared<ConversationHistoryListChanges>(
        io_.get_executor(), std::make_shared<AgentRuntimeBusConversationListEvidenceSource>(bus_), resolver);
    model_ = makeModel(AgentRuntimeService(bus_));
  }

  std::shared_ptr<HomeViewModel> makeModel(AgentRuntimeService runtime,
                                           std::shared_ptr<HomeHistoryConversationFactory> conversations = nullptr) {
    return std::make_shared<HomeViewModel>(
        HomeViewModel::Dependencies{.mainExecutor = main_.get_executor(),
                                    .conversationHistory = catalog_,
                                    .conversationHistoryListChanges = listChanges_,
                                    .managementService = HomeThreadManagementService(std::move(runtime), clock_),
                                    .conversations = std::move(conversations)});
  }

  std::filesystem::path workspacesRoot() const { return directory_.path() / "AgentWorkspaces"; }

  // Runs the main thread until `condition` holds (false after 20 s).
  bool runUntil(const std::function<bool()>& condition) {
    return main_.runUntil(condition, std::chrono::milliseconds(5));
  }

  void runFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    runUntil([&] { return std::chrono::steady_clock::now() >= end; });
  }

  // Starts `operation` on the main thread; `runUntil` or `finish` drives it.
  template <class T>
  std::future<T> begin(boost::asio::awaitable<T> operation) {
    return main_.begin(std::move(operation));
  }
  template <class T>
  T finish(std::future<T>& pending) {
    return main_.finish(pending, std::chrono::milliseconds(5));
  }
  template <class T>
  T runOnMain(boost::asio::awaitable<T> operation) {
    auto pending = begin(std::move(operation));
    return finish(pending);
  }

  static std::vector<std::string> ids(const std::vector<ConversationHistorySummary>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(row.id.rawValue());
    return result;
  }
  const ConversationHistorySummary& historyRow(std::string_view id) const {
    for (const auto& row : model_->historyThreads()) {
      if (row.id.rawValue() == id) return row;
    }
    throw std::runtime_error("no such history row");
  }
  // The analytics events so far, with their "surface" and "failure_code" where present.
  std::vector<std::string> events() const {
    std::vector<std::string> logged;
    for (const auto& event : analytics_->callsOf<LoggedEvent>()) {
      std::string line = event.name;
      for (const auto* name : {"surface", "failure_code"}) {
        if (const auto value = event.parameters.find(name); value != event.parameters.end() && value->second.ifString()) {
          line += fmt::format(" {}={}", name, *value->second.ifString());
        }
      }
      logged.push_back(std::move(line));
    }
    return logged;
  }

  ScopedRecordingClient analytics_;
  std::optional<VadedAppServerProcessIdentity> identity_;
  std::shared_ptr<ConversationHistoryCatalog> catalog_;
  std::shared_ptr<ConversationHistoryListChanges> listChanges_;
  std::shared_ptr<HomeViewModel> model_;
};

}  // namespace wayfern::testing
