#pragma once
// The threads a stand-in runtime holds when its scenario asks for conversations: "thread/start" makes a
// thread in the cwd it is given, "turn/start" answers with a short streamed reply and keeps the turn,
// "thread/list", "thread/resume", "thread/read" and "thread/turns/list" answer from what was kept (lists
// newest first, a page at a time), "thread/archive" and "thread/unarchive" move a thread between the
// listed and the archived ones, and "thread/delete" forgets it. Kept in a file, the threads outlive the
// process.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"
#include "stand_ins/app_server/stored_conversations.hpp"

namespace stand_in {

using foundation::Json;

class ConversationStore {
 public:
  // `reply`: the deltas of every agent message, in order. The threads last as long as the process.
  explicit ConversationStore(std::vector<std::string> reply);
  // Keeps the threads in `file`, written after every change, and starts from those it holds. A file that
  // cannot be read or is damaged is left as it is: this run's threads then stay in memory only. `note`
  // hears of that and of every write that failed.
  ConversationStore(std::vector<std::string> reply, std::filesystem::path file, std::function<void(std::string_view)> note);

  static bool answers(std::string_view method);
  // The messages that answer the request `id`: its response first, then any notifications it causes.
  std::vector<Json> answer(const Json& id, std::string_view method, const Json& params);

 private:
  using Thread = StoredThread;

  std::vector<Json> startThread(const Json& id, const Json& params);
  std::vector<Json> startTurn(const Json& id, const Json& params);
  // "thread/archive", "thread/unarchive" and "thread/delete" of a thread that exists.
  std::vector<Json> manage(const Json& id, std::string_view method, Thread& thread);
  // A page, or why the cursor was refused.
  std::expected<Json, std::string> listThreads(const Json& params) const;
  std::expected<Json, std::string> listTurns(const Thread& thread, const Json& params) const;

  Thread* find(const Json& params);
  void touch(Thread& thread);
  static Json record(const Thread& thread, bool withTurns);

  void keep();

  std::vector<std::string> reply_;
  StoredConversations state_;
  std::optional<std::filesystem::path> file_;  // none: kept in memory only
  std::function<void(std::string_view)> note_;
};

}  // namespace stand_in
