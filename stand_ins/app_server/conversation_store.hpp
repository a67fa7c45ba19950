#pragma once
// The threads a stand-in runtime holds when its scenario asks for conversations: "thread/start" makes a
// thread in the cwd it is given, "turn/start" runs a turn (its reply chosen by the words of the message)
// and keeps it once it completes, the thread active meanwhile ("thread/status/changed" as it starts and
// ends) and named by its first message, "turn/interrupt" ends a running turn and "turn/steer" adds to it,
// "thread/list", "thread/resume", "thread/read", "thread/turns/list" and "thread/items/list" answer from
// what was kept (lists newest first, a page at a time), "thread/archive" and "thread/unarchive" move a
// thread between the listed and the archived ones, "thread/delete" forgets it, and "thread/queue/*" hold
// follow-up messages until the person starts them. Kept in a file, the threads outlive the process. With a
// tool call, a turn first calls the tool ("item/tool/call", shown as its "dynamicToolCall" item) and replies
// once its answer came, the answer's texts after the reply's deltas, or with the call's `answer` the reply
// before the call and the answer in words after it; with a list of them, each turn of a thread calls the
// next one.
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"
#include "stand_ins/app_server/running_turn.hpp"
#include "stand_ins/app_server/scenario.hpp"
#include "stand_ins/app_server/stored_conversations.hpp"

namespace stand_in {

using foundation::Json;

class ConversationStore {
 public:
  using Clock = std::function<RunningTurn::TimePoint()>;

  // `behaviour.reply`: the deltas of every agent message, in order. The threads last as long as the process.
  explicit ConversationStore(ConversationsBehaviour behaviour, Clock clock = std::chrono::steady_clock::now);
  // Keeps the threads in `file`, written after every change, and starts from those it holds. A file that
  // cannot be read or is damaged is left as it is: this run's threads then stay in memory only. `note`
  // hears of that and of every write that failed.
  ConversationStore(ConversationsBehaviour behaviour, std::filesystem::path file, std::function<void(std::string_view)> note,
                    Clock clock = std::chrono::steady_clock::now);

  static bool answers(std::string_view method);
  // The messages that answer the request `id`: its response first, then any notifications it causes.
  std::vector<Json> answer(const Json& id, std::string_view method, const Json& params);
  // Whether `id` is a server request of a running turn (a tool call, an approval) waiting for its reply.
  bool awaitsReply(const Json& id) const;
  // What the turn does with the reply: the rest of its reply, or of its turn.
  std::vector<Json> receiveReply(const Json& id, const std::optional<Json>& result, const std::optional<Json>& error);
  // The calls of MCP tools the turns made, and the cancellations of those they wait for no more, in order
  // since the last time; the engine carries them out.
  std::vector<McpToolOrder> takeMcpOrders();
  // The running turn of that id, if any.
  const RunningTurn* running(const std::string& turnID) const;
  // The MCP server's answer to the call of the turn `callKey`; nothing when that turn waits for none.
  std::vector<Json> receiveMcpAnswer(const std::string& callKey, const std::optional<Json>& result,
                                     const std::optional<Json>& error);
  // When a running turn has its next piece to stream, for `advance`.
  std::optional<RunningTurn::TimePoint> nextDue() const;
  // What the running turns have to say by now.
  std::vector<Json> advance();

 private:
  using Thread = StoredThread;

  // A message the person queued in a thread, until they start it.
  struct QueuedMessage {
    std::string id;
    Json input;
    std::optional<std::string> clientUserMessageID;
  };

  std::vector<Json> startThread(const Json& id, const Json& params);
  std::vector<Json> startTurn(const Json& id, const Json& params);
  std::vector<Json> interruptTurn(const Json& id, const Thread& thread, const Json& params);
  std::vector<Json> steerTurn(const Json& id, const Thread& thread, const Json& params);
  std::vector<Json> answerQueue(const Json& id, std::string_view method, const Thread& thread, const Json& params);
  // "thread/archive", "thread/unarchive" and "thread/delete" of a thread that exists.
  std::vector<Json> manage(const Json& id, std::string_view method, Thread& thread);
  // A page, or why the cursor was refused.
  std::expected<Json, std::string> listThreads(const Json& params) const;
  std::expected<Json, std::string> listTurns(const Thread& thread, const Json& params) const;
  // The items of a kept turn, a page at a time.
  static std::expected<Json, std::string> listItems(const Json& turn, const Json& params);
  static const Json* keptTurn(const Thread& thread, const std::string& turnID);

  Thread* find(const Json& params);
  void touch(Thread& thread);
  Json record(const Thread& thread, bool withTurns) const;

  void keep();

  // What the next turn of `thread` does after the person's message `typed`.
  std::deque<RunningTurn::Step> stepsOfTurn(const Thread& thread, std::string_view typed) const;
  // The running turn of `thread` with that id, if any.
  RunningTurn* runningTurn(const Thread& thread, const std::string& turnID);
  // Whether a turn of the thread runs.
  bool isActive(const std::string& threadID) const;
  // A turn that completed moves into its thread (unless the thread went meanwhile), which goes idle once
  // none of its turns runs: `messages` get that status change.
  void settle(std::map<std::string, RunningTurn>::iterator running, std::vector<Json>& messages);

  ConversationsBehaviour behaviour_;
  Clock clock_;
  std::map<std::string, RunningTurn> running_;  // by turn id
  std::vector<McpToolOrder> mcpOrders_;
  std::map<std::string, std::deque<QueuedMessage>> queues_;  // by thread id; not kept between runs
  std::uint64_t queuedCount_ = 0;
  StoredConversations state_;
  std::optional<std::filesystem::path> file_;  // none: kept in memory only
  std::function<void(std::string_view)> note_;
};

}  // namespace stand_in
