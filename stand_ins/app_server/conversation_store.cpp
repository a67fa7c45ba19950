#include "stand_ins/app_server/conversation_store.hpp"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <expected>
#include <utility>

#include "stand_ins/app_server/conversation_messages.hpp"
#include "stand_ins/app_server/reply_words.hpp"

namespace stand_in {
namespace {

using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::int64_t kInvalidRequestCode = -32600;
constexpr std::int64_t kInvalidParamsCode = -32602;
constexpr std::int64_t kDefaultPageSize = 25;

// The turn's input items as the request gave them.
JsonArray inputItems(const Json& params) {
  const Json* input = params.find("input");
  return input && input->ifArray() ? *input->ifArray() : JsonArray{};
}

// What the person typed: the first text item (the application appends items of its own after it).
std::string typedText(const JsonArray& input) {
  for (const Json& item : input) {
    const std::string* itemText = item.findString("text");
    if (itemText != nullptr && stringMember(item, "type") == "text") return *itemText;
  }
  return {};
}

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// A thread's status as records and "thread/status/changed" give it: active while a turn of it runs.
Json threadStatus(bool active) {
  if (!active) return JsonObject{{"type", Json("idle")}};
  return JsonObject{{"activeFlags", JsonArray{}}, {"type", Json("active")}};
}

Json statusChanged(const std::string& threadID, bool active) {
  return notification("thread/status/changed", {{"status", threadStatus(active)}, {"threadId", Json(threadID)}});
}

// One page of `entries` (already in the order asked for) from the offset the cursor names.
std::expected<Json, std::string> page(std::vector<Json> entries, const Json& params) {
  std::size_t offset = 0;
  if (const std::string* cursor = params.findString("cursor")) {
    const auto [end, failure] = std::from_chars(cursor->data(), cursor->data() + cursor->size(), offset);
    if (failure != std::errc() || end != cursor->data() + cursor->size() || offset > entries.size()) {
      return std::unexpected("unknown cursor \"" + *cursor + "\"");
    }
  }
  const Json* limitValue = params.find("limit");
  const std::int64_t* limit = limitValue ? limitValue->ifInteger() : nullptr;
  const auto size = static_cast<std::size_t>(limit && *limit > 0 ? *limit : kDefaultPageSize);
  const std::size_t end = std::min(entries.size(), offset + size);
  JsonArray data(std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(offset)),
                 std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(end)));
  return JsonObject{{"data", Json(std::move(data))},
                    {"nextCursor", end < entries.size() ? Json(std::to_string(end)) : Json()}};
}

// "cwd" filters by one folder or a list of them; absent, every folder is listed.
bool inFolders(const std::string& cwd, const Json& params) {
  const Json* folders = params.find("cwd");
  if (folders == nullptr || folders->isNull()) return true;
  if (const std::string* folder = folders->ifString()) return *folder == cwd;
  const JsonArray* list = folders->ifArray();
  return list != nullptr && std::ranges::any_of(*list, [&](const Json& entry) { return entry == Json(cwd); });
}

}  // namespace

ConversationStore::ConversationStore(ConversationsBehaviour behaviour, Clock clock)
    : behaviour_(std::move(behaviour)), clock_(std::move(clock)) {}

ConversationStore::ConversationStore(ConversationsBehaviour behaviour, std::filesystem::path file,
                                     std::function<void(std::string_view)> note, Clock clock)
    : behaviour_(std::move(behaviour)), clock_(std::move(clock)), note_(std::move(note)) {
  auto stored = readStoredConversations(file);
  if (!stored) {
    note_(stored.error() + "; it is left as it is, and this run's threads are not kept");
    return;
  }
  if (*stored) state_ = std::move(**stored);
  file_ = std::move(file);
}

bool ConversationStore::answers(std::string_view method) {
  static constexpr std::string_view methods[] = {
      "thread/start",    "thread/resume",      "thread/read",      "thread/list",       "thread/turns/list",
      "thread/items/list", "turn/start",       "turn/interrupt",   "turn/steer",        "thread/unsubscribe",
      "thread/archive",  "thread/unarchive",   "thread/delete",    "thread/queue/add",  "thread/queue/list",
      "thread/queue/delete", "thread/queue/start"};
  return std::ranges::find(methods, method) != std::end(methods);
}

std::vector<Json> ConversationStore::answer(const Json& id, std::string_view method, const Json& params) {
  if (method == "thread/start") return startThread(id, params);
  const auto answerPage = [&](std::expected<Json, std::string> listed) {
    return listed ? response(id, std::move(*listed)) : errorResponse(id, kInvalidParamsCode, std::move(listed.error()));
  };
  if (method == "thread/list") return {answerPage(listThreads(params))};
  Thread* thread = find(params);
  // The application gives a thread back once nothing of it is open; it can be resumed again later.
  if (method == "thread/unsubscribe") return {response(id, JsonObject{{"status", Json(thread ? "unsubscribed" : "notLoaded")}})};
  if (thread == nullptr) return {errorResponse(id, kInvalidRequestCode, "thread not found: " + stringMember(params, "threadId"))};
  if (method == "turn/start") return startTurn(id, params);
  if (method == "turn/interrupt") return interruptTurn(id, *thread, params);
  if (method == "turn/steer") return steerTurn(id, *thread, params);
  if (method.starts_with("thread/queue/")) return answerQueue(id, method, *thread, params);
  if (method == "thread/archive" || method == "thread/unarchive" || method == "thread/delete") {
    return manage(id, method, *thread);
  }
  if (method == "thread/turns/list") return {answerPage(listTurns(*thread, params))};
  if (method == "thread/items/list") {
    const Json* turn = keptTurn(*thread, stringMember(params, "turnId"));
    if (turn == nullptr) return {errorResponse(id, kInvalidRequestCode, "turn not found: " + stringMember(params, "turnId"))};
    return {answerPage(listItems(*turn, params))};
  }
  // "thread/resume" and "thread/read" give the thread with its turns.
  return {response(id, JsonObject{{"cwd", Json(thread->cwd)}, {"thread", record(*thread, true)}})};
}

std::vector<Json> ConversationStore::startThread(const Json& id, const Json& params) {
  Thread thread;
  thread.id = "thread-" + std::to_string(++state_.threadCount);
  thread.cwd = stringMember(params, "cwd");
  thread.createdAt = now();
  touch(thread);
  state_.threads.push_back(std::move(thread));
  keep();
  const Thread& made = state_.threads.back();
  return {response(id, JsonObject{{"cwd", Json(made.cwd)}, {"thread", record(made, true)}}),
          notification("thread/started", {{"thread", record(made, true)}})};
}

std::vector<Json> ConversationStore::startTurn(const Json& id, const Json& params) {
  Thread& thread = *find(params);
  const JsonArray input = inputItems(params);
  const std::string typed = typedText(input);
  // The first message names the thread; the lists that show it hear of that as of any other new name.
  const bool named = thread.preview.empty() && !typed.empty();
  if (thread.preview.empty()) thread.preview = typed;
  const bool wasActive = isActive(thread.id);
  touch(thread);
  const std::string turnID = "turn-" + std::to_string(++state_.turnCount);
  const Json threadID(thread.id);
  const Json userMessage = RunningTurn::userMessage(turnID + "-user", input, params.findString("clientUserMessageId"));
  const auto started = [&] { return Json(JsonObject{{"id", Json(turnID)}, {"items", Json(JsonArray{})}, {"status", Json("inProgress")}}); };
  const auto userEvent = [&](std::string_view method) {
    return notification(method, {{"item", userMessage}, {"threadId", threadID}, {"turnId", Json(turnID)}});
  };
  std::vector<Json> messages{response(id, JsonObject{{"turn", started()}}),
                             notification("turn/started", {{"threadId", threadID}, {"turn", started()}})};
  if (!wasActive) messages.push_back(statusChanged(thread.id, true));
  if (named) messages.push_back(notification("thread/name/updated", {{"threadId", threadID}, {"threadName", Json(typed)}}));
  messages.push_back(userEvent("item/started"));
  messages.push_back(userEvent("item/completed"));
  auto steps = stepsOfTurn(thread, typed);
  const auto running =
      running_.try_emplace(turnID, thread.id, turnID, thread.cwd, userMessage, std::move(steps), mcpOrders_).first;
  auto ran = running->second.advance(clock_());
  messages.insert(messages.end(), std::make_move_iterator(ran.begin()), std::make_move_iterator(ran.end()));
  settle(running, messages);
  return messages;
}

std::deque<RunningTurn::Step> ConversationStore::stepsOfTurn(const Thread& thread, std::string_view typed) const {
  using Step = RunningTurn::Step;
  const ConversationToolCall* call = nullptr;
  if (behaviour_.toolCall) {
    call = &*behaviour_.toolCall;
  } else {
    // A turn still running has not been kept yet, but it counts.
    const auto runningInThread = std::ranges::count(running_, thread.id, [](const auto& entry) { return entry.second.threadID(); });
    const auto index = thread.turns.size() + static_cast<std::size_t>(runningInThread);
    if (index < behaviour_.toolCalls.size()) call = &behaviour_.toolCalls[index];
  }
  if (call != nullptr) {
    RunningTurn::Say reply{call->reply.value_or(behaviour_.reply), {}};
    if (call->answer) return {std::move(reply), RunningTurn::CallTool{*call}};
    return {RunningTurn::CallTool{*call}, std::move(reply)};
  }
  const ConversationReply* chosen = replyNamedBy(behaviour_.replies, typed);
  if (chosen == nullptr) return {RunningTurn::Say{behaviour_.reply, {}}};
  std::deque<Step> steps;
  if (chosen->approval) steps.push_back(RunningTurn::AskApproval{*chosen->approval});
  if (chosen->edit) steps.push_back(RunningTurn::EditFolder{*chosen->edit});
  RunningTurn::Say reply{wordPieces(chosen->text), chosen->pace};
  if (chosen->toolCall && chosen->toolCall->answer) {
    steps.push_back(std::move(reply));
    steps.push_back(RunningTurn::CallTool{*chosen->toolCall});
    return steps;
  }
  if (chosen->toolCall) steps.push_back(RunningTurn::CallTool{*chosen->toolCall});
  steps.push_back(std::move(reply));
  return steps;
}

RunningTurn* ConversationStore::runningTurn(const Thread& thread, const std::string& turnID) {
  const auto running = running_.find(turnID);
  return running == running_.end() || running->second.threadID() != thread.id ? nullptr : &running->second;
}

bool ConversationStore::isActive(const std::string& threadID) const {
  return std::ranges::any_of(running_, [&](const auto& running) { return running.second.threadID() == threadID; });
}

void ConversationStore::settle(std::map<std::string, RunningTurn>::iterator running, std::vector<Json>& messages) {
  if (!running->second.completed()) return;
  const std::string threadID = running->second.threadID();
  // The thread went while its turn ran: nothing is left to keep it in.
  Thread* thread = find(JsonObject{{"threadId", Json(threadID)}});
  if (thread != nullptr) {
    thread->turns.push_back(running->second.record());
    keep();
  }
  running_.erase(running);
  if (thread != nullptr && !isActive(threadID)) messages.push_back(statusChanged(threadID, false));
}

std::vector<Json> ConversationStore::interruptTurn(const Json& id, const Thread& thread, const Json& params) {
  const std::string turnID = stringMember(params, "turnId");
  if (RunningTurn* turn = runningTurn(thread, turnID)) {
    std::vector<Json> messages{response(id, JsonObject{})};
    auto ended = turn->interrupt();
    messages.insert(messages.end(), std::make_move_iterator(ended.begin()), std::make_move_iterator(ended.end()));
    settle(running_.find(turnID), messages);
    return messages;
  }
  // A turn that ended before the interruption arrived has nothing left to stop.
  if (keptTurn(thread, turnID) != nullptr) return {response(id, JsonObject{})};
  return {errorResponse(id, kInvalidRequestCode, "turn not found: " + turnID)};
}

std::vector<Json> ConversationStore::steerTurn(const Json& id, const Thread& thread, const Json& params) {
  const std::string turnID = stringMember(params, "expectedTurnId");
  RunningTurn* turn = runningTurn(thread, turnID);
  if (turn == nullptr) return {errorResponse(id, kInvalidRequestCode, "no running turn " + turnID + " to steer")};
  const JsonArray input = inputItems(params);
  std::vector<Json> messages{response(id, JsonObject{{"turnId", Json(turnID)}})};
  auto steered = turn->steer(input, params.findString("clientUserMessageId"), {"Noted: you added “" + typedText(input) + "”."}, clock_());
  messages.insert(messages.end(), std::make_move_iterator(steered.begin()), std::make_move_iterator(steered.end()));
  settle(running_.find(turnID), messages);
  return messages;
}

std::vector<Json> ConversationStore::answerQueue(const Json& id, std::string_view method, const Thread& thread, const Json& params) {
  std::deque<QueuedMessage>& queue = queues_[thread.id];
  const auto entry = [](const QueuedMessage& queued) {
    JsonObject fields{{"id", Json(queued.id)}, {"input", queued.input}};
    if (queued.clientUserMessageID) fields.insert_or_assign("clientUserMessageId", Json(*queued.clientUserMessageID));
    return Json(std::move(fields));
  };
  if (method == "thread/queue/add") {
    const std::string* clientID = params.findString("clientUserMessageId");
    queue.push_back({"queued-" + std::to_string(++queuedCount_), Json(inputItems(params)),
                     clientID ? std::optional(*clientID) : std::nullopt});
    return {response(id, JsonObject{{"queuedSubmission", entry(queue.back())}})};
  }
  if (method == "thread/queue/list") {
    JsonArray data;
    for (const QueuedMessage& queued : queue) data.push_back(entry(queued));
    return {response(id, JsonObject{{"data", Json(std::move(data))}, {"nextCursor", Json()}})};
  }
  if (method == "thread/queue/delete") {
    const std::string queuedID = stringMember(params, "id");
    if (std::erase_if(queue, [&](const QueuedMessage& queued) { return queued.id == queuedID; }) == 0) {
      return {errorResponse(id, kInvalidRequestCode, "no queued message " + queuedID)};
    }
    return {response(id, JsonObject{})};
  }
  // "thread/queue/start": the next queued message goes now, into the running turn or as a turn of its own.
  if (queue.empty()) return {errorResponse(id, kInvalidRequestCode, "no message is queued in " + thread.id)};
  const QueuedMessage next = std::move(queue.front());
  queue.pop_front();
  JsonObject turnParams{{"input", next.input}, {"threadId", Json(thread.id)}};
  if (next.clientUserMessageID) turnParams.insert_or_assign("clientUserMessageId", Json(*next.clientUserMessageID));
  const auto running = std::ranges::find_if(running_, [&](const auto& runningTurn) { return runningTurn.second.threadID() == thread.id; });
  if (running == running_.end()) return startTurn(id, Json(std::move(turnParams)));
  turnParams.insert_or_assign("expectedTurnId", Json(running->first));
  return steerTurn(id, thread, Json(std::move(turnParams)));
}

bool ConversationStore::awaitsReply(const Json& id) const {
  return std::ranges::any_of(running_, [&](const auto& running) { return running.second.awaits(id); });
}

std::vector<Json> ConversationStore::receiveReply(const Json& id, const std::optional<Json>& result, const std::optional<Json>& error) {
  const auto running = std::ranges::find_if(running_, [&](const auto& entry) { return entry.second.awaits(id); });
  if (running == running_.end()) return {};
  auto messages = running->second.receiveReply(result, error, clock_());
  settle(running, messages);
  return messages;
}

std::vector<McpToolOrder> ConversationStore::takeMcpOrders() { return std::exchange(mcpOrders_, {}); }

const RunningTurn* ConversationStore::running(const std::string& turnID) const {
  const auto found = running_.find(turnID);
  return found == running_.end() ? nullptr : &found->second;
}

std::vector<Json> ConversationStore::receiveMcpAnswer(const std::string& callKey, const std::optional<Json>& result,
                                                      const std::optional<Json>& error) {
  const auto running = running_.find(callKey);
  if (running == running_.end() || !running->second.awaitsMcpCall()) return {};
  auto messages = running->second.receiveMcpAnswer(result, error, clock_());
  settle(running, messages);
  return messages;
}

std::optional<RunningTurn::TimePoint> ConversationStore::nextDue() const {
  std::optional<RunningTurn::TimePoint> earliest;
  for (const auto& [turnID, turn] : running_) {
    const auto due = turn.nextDue();
    if (due && (!earliest || *due < *earliest)) earliest = due;
  }
  return earliest;
}

std::vector<Json> ConversationStore::advance() {
  std::vector<Json> messages;
  const auto now = clock_();
  for (auto running = running_.begin(); running != running_.end();) {
    auto said = running->second.advance(now);
    messages.insert(messages.end(), std::make_move_iterator(said.begin()), std::make_move_iterator(said.end()));
    const auto next = std::next(running);
    settle(running, messages);
    running = next;
  }
  return messages;
}

std::vector<Json> ConversationStore::manage(const Json& id, std::string_view method, Thread& thread) {
  const Json threadID(thread.id);
  if (method == "thread/delete") {
    // A turn still running in it stops without a word: there is no thread left to tell.
    std::erase_if(running_, [&](const auto& running) { return running.second.threadID() == thread.id; });
    queues_.erase(thread.id);
    std::erase_if(state_.threads, [&](const Thread& kept) { return Json(kept.id) == threadID; });
  } else {
    thread.archived = method == "thread/archive";
  }
  keep();
  const std::string_view done = method == "thread/delete" ? "thread/deleted"
                                : method == "thread/archive" ? "thread/archived"
                                                             : "thread/unarchived";
  return {response(id, JsonObject{}), notification(done, {{"threadId", threadID}})};
}

std::expected<Json, std::string> ConversationStore::listThreads(const Json& params) const {
  std::vector<const Thread*> listed;
  const Json* archivedValue = params.find("archived");
  const bool archived = archivedValue && archivedValue->ifBool() && *archivedValue->ifBool();
  const std::string searchTerm = stringMember(params, "searchTerm");
  for (const Thread& thread : state_.threads) {
    if (thread.archived == archived && inFolders(thread.cwd, params) && thread.preview.find(searchTerm) != std::string::npos) {
      listed.push_back(&thread);
    }
  }
  std::ranges::sort(listed, [](const Thread* left, const Thread* right) { return left->lastActivity > right->lastActivity; });
  std::vector<Json> records;
  for (const Thread* thread : listed) records.push_back(record(*thread, false));
  return page(std::move(records), params);
}

std::expected<Json, std::string> ConversationStore::listTurns(const Thread& thread, const Json& params) const {
  std::vector<Json> turns = thread.turns;
  if (stringMember(params, "sortDirection") != "asc") std::ranges::reverse(turns);
  return page(std::move(turns), params);
}

const Json* ConversationStore::keptTurn(const Thread& thread, const std::string& turnID) {
  const auto turn = std::ranges::find_if(thread.turns, [&](const Json& kept) { return stringMember(kept, "id") == turnID; });
  return turn == thread.turns.end() ? nullptr : &*turn;
}

std::expected<Json, std::string> ConversationStore::listItems(const Json& turn, const Json& params) {
  const std::string turnID = stringMember(turn, "id");
  std::vector<Json> entries;
  const Json* items = turn.find("items");
  for (const Json& item : items != nullptr && items->ifArray() != nullptr ? *items->ifArray() : JsonArray{}) {
    entries.push_back(JsonObject{{"item", item}, {"turnId", Json(turnID)}});
  }
  if (stringMember(params, "sortDirection") == "desc") std::ranges::reverse(entries);
  return page(std::move(entries), params);
}

ConversationStore::Thread* ConversationStore::find(const Json& params) {
  const std::string threadID = stringMember(params, "threadId");
  const auto found = std::ranges::find(state_.threads, threadID, &Thread::id);
  return found == state_.threads.end() ? nullptr : &*found;
}

void ConversationStore::touch(Thread& thread) {
  thread.recencyAt = now();
  thread.lastActivity = ++state_.activity;
}

void ConversationStore::keep() {
  if (!file_) return;
  if (auto written = writeStoredConversations(*file_, state_); !written) note_(written.error());
}

Json ConversationStore::record(const Thread& thread, bool withTurns) const {
  // Every thread is one the application started over this protocol, kept between runs.
  JsonObject record{{"createdAt", Json(thread.createdAt)},
                    {"cwd", Json(thread.cwd)},
                    {"ephemeral", Json(false)},
                    {"id", Json(thread.id)},
                    {"name", thread.preview.empty() ? Json() : Json(thread.preview)},
                    {"preview", Json(thread.preview)},
                    {"recencyAt", Json(thread.recencyAt)},
                    {"source", Json("appServer")},
                    {"status", threadStatus(isActive(thread.id))},
                    {"updatedAt", Json(thread.recencyAt)}};
  if (withTurns) record.emplace("turns", JsonArray(thread.turns));
  return record;
}

}  // namespace stand_in
