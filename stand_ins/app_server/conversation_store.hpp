#pragma once
// The threads a stand-in runtime holds when its scenario asks for conversations: "thread/start" makes a
// thread in the cwd it is given, "turn/start" answers with a short streamed reply and keeps the turn, and
// "thread/list", "thread/resume", "thread/read" and "thread/turns/list" answer from what was kept (lists
// newest first, a page at a time). Nothing is written to disk: the threads last as long as the process.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"

namespace stand_in {

using foundation::Json;

class ConversationStore {
 public:
  // `reply`: the deltas of every agent message, in order.
  explicit ConversationStore(std::vector<std::string> reply);

  static bool answers(std::string_view method);
  // The messages that answer the request `id`: its response first, then any notifications it causes.
  std::vector<Json> answer(const Json& id, std::string_view method, const Json& params);

 private:
  struct Thread {
    std::string id;
    std::string cwd;
    std::string preview;
    std::int64_t createdAt = 0;
    std::int64_t recencyAt = 0;
    std::uint64_t lastActivity = 0;  // orders threads touched within the same second
    std::vector<Json> turns;
  };

  std::vector<Json> startThread(const Json& id, const Json& params);
  std::vector<Json> startTurn(const Json& id, const Json& params);
  // A page, or why the cursor was refused.
  std::expected<Json, std::string> listThreads(const Json& params) const;
  std::expected<Json, std::string> listTurns(const Thread& thread, const Json& params) const;

  Thread* find(const Json& params);
  void touch(Thread& thread);
  static Json record(const Thread& thread, bool withTurns);

  std::vector<std::string> reply_;
  std::vector<Thread> threads_;
  std::uint64_t activity_ = 0;
  std::uint64_t turnCount_ = 0;
};

}  // namespace stand_in
