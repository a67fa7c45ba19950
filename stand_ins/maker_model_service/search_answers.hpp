#pragma once
// The model service's search endpoint ("/api/v1/search") as the stand-in answers it. The searches of one
// batch arrive side by side in any order, so answers are scripted for a query; a query with none gets the
// next answer scripted for any query, and with none of those either a well-formed answer holding
// "num_results" results for the query.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace stand_ins {

class SearchAnswers {
 public:
  // Each search for `query` takes the next of its answers.
  void scriptFor(const std::string& query, StandInResponse answer);
  // The next search whose query has no answer of its own takes this one.
  void script(StandInResponse answer);

  StandInResponse answer(const StandInRequest& request);

 private:
  std::mutex mutex_;
  std::map<std::string, std::deque<StandInResponse>> forQuery_;
  std::deque<StandInResponse> inOrder_;
};

// {"query": <query>, "results": [<results>, ...], "success": true, "error": null}, results as JSON texts.
std::string searchAnswerBody(const std::string& query, const std::vector<std::string>& results);
// {"title": ..., "url": ..., "snippet": ...}, the snippet left out when there is none.
std::string searchResultItem(const std::string& title, const std::string& url,
                             const std::optional<std::string>& snippet = std::nullopt);
// A well-formed answer of `count` results ("Result <n> for <query>" at "https://results.test/<n>").
StandInResponse searchAnswer(const std::string& query, std::int64_t count);

}  // namespace stand_ins
