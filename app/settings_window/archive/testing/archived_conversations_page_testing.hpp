#pragma once
// For the archived conversations page's tests over the stand-in runtime: archived threads to seed it
// with, its refusal of one restore, the search terms of the archived lists it was asked for, and whether
// a load task of the page now waits out a whole search pause on the virtual clock.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/conversation/history_list/testing/home_view_model_fixture.hpp"
#include "app/settings_window/archive/settings_archived_conversations_page_model.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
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

// The "searchTerm" of every archived "thread/list" request in the stand-in's record ("" without one).
inline std::vector<std::string> archivedListSearchTerms(const std::filesystem::path& received) {
  std::vector<std::string> terms;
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

// A sleeper is due exactly one whole pause from now: a load task started its wait (an earlier one,
// cancelled by an edit, may not have left yet).
inline bool waitsOutWholeSearchPause(foundation::VirtualClock& clock) {
  const auto end = clock.now() + SettingsArchivedConversationsPageModel::kSearchPause;
  return clock.pendingSleeperCountDueBy(end) > clock.pendingSleeperCountDueBy(end - std::chrono::nanoseconds(1));
}

}  // namespace wayfern::testing
