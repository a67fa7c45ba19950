#pragma once
// For the archived conversations page's tests over the stand-in runtime: archived threads to seed it
// with, its refusal of one restore, and a fixture that makes the page's model over the fixture's services,
// tells whether a load task now waits out a whole search pause on the virtual clock and reads the search
// terms of the archived lists the stand-in was asked for.
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/conversation/history_list/testing/home_view_model_fixture.hpp"
#include "app/settings_window/archive/settings_archived_conversations_page_model.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern::testing {

// `count` archived threads "a-001"... with previews "Archived 1"..., the first the newest.
inline std::vector<SeededThread> archivedThreads(int count) {
  std::vector<SeededThread> threads;
  for (int index = 1; index <= count; ++index) {
    threads.push_back({fmt::format("a-{:03}", index), fmt::format("Archived {}", index), 1000 + count - index, true});
  }
  return threads;
}

inline constexpr const char* kArchivedUnarchiveRefused =
    R"({"on": "request", "method": "thread/unarchive", "times": 1, "do": [{"op": "respond", "error": {"code": -32000, "message": "locked"}}]})";

// The home window's model is the fixture's; a page makes its own over the same services.
class ArchivedConversationsPageFixture : public HomeViewModelFixture {
 protected:
  std::unique_ptr<SettingsArchivedConversationsPageModel> makePageModel() {
    return std::make_unique<SettingsArchivedConversationsPageModel>(SettingsArchivedConversationsPageModel::Dependencies{
        .history = {.mainExecutor = main_.get_executor(),
                    .conversationHistory = catalog_,
                    .conversationHistoryListChanges = listChanges_,
                    .managementService = HomeThreadManagementService(AgentRuntimeService(bus_), clock_),
                    .conversations = nullptr},
        .clock = &clock_,
        .activeHomeModel = model_});
  }

  // A sleeper is due exactly one whole pause from now: a load task started its wait (an earlier one,
  // cancelled by an edit, may not have left yet).
  bool waitsOutWholeSearchPause() {
    const auto end = clock_.now() + SettingsArchivedConversationsPageModel::kSearchPause;
    return clock_.pendingSleeperCountDueBy(end) > clock_.pendingSleeperCountDueBy(end - std::chrono::nanoseconds(1));
  }

  // The "searchTerm" of every archived "thread/list" request the stand-in received ("" without one).
  std::vector<std::string> archivedListSearchTerms() const {
    std::vector<std::string> terms;
    const auto received = standInFile("received.jsonl");
    if (!std::filesystem::exists(received)) return terms;
    std::istringstream lines(foundation::testing::readTestFile(received));
    for (std::string line; std::getline(lines, line);) {
      const auto message = foundation::readJson(line);
      if (!message || !message->findString("method") || *message->findString("method") != "thread/list") continue;
      const auto* params = message->find("params");
      if (!params || !params->find("archived") || *params->find("archived") != VadedJSONValue(true)) continue;
      const auto* term = params->findString("searchTerm");
      terms.push_back(term ? *term : "");
    }
    return terms;
  }
};

}  // namespace wayfern::testing
