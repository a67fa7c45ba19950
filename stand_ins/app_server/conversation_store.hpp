#pragma once
// The threads a stand-in runtime holds when its scenario asks for conversations: "thread/start" makes a
// thread in the cwd it is given, "turn/start" answers with a short streamed reply and keeps the turn,
// "thread/list", "thread/resume", "thread/read" and "thread/turns/list" answer from what was kept (lists
// newest first, a page at a time), "thread/archive" and "thread/unarchive" move a thread between the
// listed and the archived ones, and "thread/delete" forgets it. Kept in a file, the threads outlive the
// process. With a tool call, a turn first calls the tool ("item/tool/call") and replies once its answer
// came, the answer's texts after the reply's deltas; with a list of them, each turn of a thread calls
// the next one.
#include <map>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"
#include "stand_ins/app_server/scenario.hpp"
#include "stand_ins/app_server/stored_conversations.hpp"

namespace stand_in {

using foundation::Json;

class ConversationStore {
 public:
  // `behaviour.reply`: the deltas of every agent message, in order. The threads last as long as the process.
  explicit ConversationStore(ConversationsBehaviour behaviour);
  // Keeps the threads in `file`, written after every change, and starts from those it holds. A file that
  // cannot be read or is damaged is left as it is: this run's threads then stay in memory only. `note`
  // hears of that and of every write that failed.
  ConversationStore(ConversationsBehaviour behaviour, std::filesystem::path file, std::function<void(std::string_view)> note);

  static bool answers(std::string_view method);
  // The messages that answer the request `id`: its response first, then any notifications it causes.
  std::vector<Json> answer(const Json& id, std::string_view method, const Json& params);
  // Whether `id` is a tool call of a turn waiting for its answer.
  bool awaitsReply(const Json& id) const;
  // The rest of the waiting turn: its reply with the texts of the tool's result (its "contentItems" of
  // type "inputText"), or the error's message, then its completion.
  std::vector<Json> finishTurn(const Json& id, const std::optional<Json>& result, const std::optional<Json>& error);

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

  // A turn whose tool call is unanswered, by the call's request id.
  struct WaitingTurn {
    std::string threadID;
    std::string turnID;
    Json userMessage;
    std::vector<std::string> reply;  // the deltas before the tool's answer
  };
  // The tool the next turn of `thread` calls, if any.
  const ConversationToolCall* toolCallOfTurn(const Thread& thread) const;

  // The agent message of `turnID` with these deltas, its completion and the turn's, kept in `thread`.
  std::vector<Json> reply(Thread& thread, const std::string& turnID, const Json& userMessage,
                          const std::vector<std::string>& deltas);

  ConversationsBehaviour behaviour_;
  std::map<std::string, WaitingTurn> waitingTurns_;
  std::uint64_t toolCallCount_ = 0;
  StoredConversations state_;
  std::optional<std::filesystem::path> file_;  // none: kept in memory only
  std::function<void(std::string_view)> note_;
};

}  // namespace stand_in
