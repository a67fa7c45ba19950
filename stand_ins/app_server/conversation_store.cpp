#include "stand_ins/app_server/conversation_store.hpp"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <expected>
#include <utility>

namespace stand_in {
namespace {

using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::int64_t kInvalidRequestCode = -32600;
constexpr std::int64_t kInvalidParamsCode = -32602;
constexpr std::int64_t kDefaultPageSize = 25;

Json response(const Json& id, Json result) { return JsonObject{{"id", id}, {"result", std::move(result)}}; }

Json errorResponse(const Json& id, std::int64_t code, std::string message) {
  return JsonObject{{"error", JsonObject{{"code", Json(code)}, {"message", Json(std::move(message))}}}, {"id", id}};
}

Json notification(std::string_view method, JsonObject params) {
  return JsonObject{{"method", Json(method)}, {"params", Json(std::move(params))}};
}

std::string stringMember(const Json& object, std::string_view name) {
  const std::string* value = object.findString(name);
  return value ? *value : std::string();
}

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

ConversationStore::ConversationStore(ConversationsBehaviour behaviour) : behaviour_(std::move(behaviour)) {}

ConversationStore::ConversationStore(ConversationsBehaviour behaviour, std::filesystem::path file,
                                     std::function<void(std::string_view)> note)
    : behaviour_(std::move(behaviour)), note_(std::move(note)) {
  auto stored = readStoredConversations(file);
  if (!stored) {
    note_(stored.error() + "; it is left as it is, and this run's threads are not kept");
    return;
  }
  if (*stored) state_ = std::move(**stored);
  file_ = std::move(file);
}

bool ConversationStore::answers(std::string_view method) {
  return method == "thread/start" || method == "thread/resume" || method == "thread/read" ||
         method == "thread/list" || method == "thread/turns/list" || method == "turn/start" ||
         method == "thread/unsubscribe" || method == "thread/archive" || method == "thread/unarchive" ||
         method == "thread/delete";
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
  if (method == "thread/archive" || method == "thread/unarchive" || method == "thread/delete") {
    return manage(id, method, *thread);
  }
  if (method == "thread/turns/list") return {answerPage(listTurns(*thread, params))};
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
          notification("thread/started", {{"thread", record(made, false)}})};
}

std::vector<Json> ConversationStore::startTurn(const Json& id, const Json& params) {
  Thread& thread = *find(params);
  const JsonArray input = inputItems(params);
  if (thread.preview.empty()) thread.preview = typedText(input);
  touch(thread);
  const std::string turnID = "turn-" + std::to_string(++state_.turnCount);
  const Json threadID(thread.id);
  JsonObject userFields{{"content", Json(input)}, {"id", Json(turnID + "-user")}, {"type", Json("userMessage")}};
  // The page tells its own copy of the message by the id it gave it.
  if (const auto* clientID = params.findString("clientUserMessageId")) userFields.insert_or_assign("clientId", Json(*clientID));
  const Json userMessage(std::move(userFields));
  const auto started = [&] { return Json(JsonObject{{"id", Json(turnID)}, {"items", Json(JsonArray{})}, {"status", Json("inProgress")}}); };
  const auto userEvent = [&](std::string_view method) {
    return notification(method, {{"item", userMessage}, {"threadId", threadID}, {"turnId", Json(turnID)}});
  };
  std::vector<Json> messages{response(id, JsonObject{{"turn", started()}}),
                             notification("turn/started", {{"threadId", threadID}, {"turn", started()}}),
                             userEvent("item/started"), userEvent("item/completed")};
  if (const ConversationToolCall* call = toolCallOfTurn(thread)) {
    const std::string requestID = "stand-in-tool-call-" + std::to_string(++toolCallCount_);
    JsonObject callParams{{"arguments", call->arguments},
                          {"callId", Json(turnID + "-tool")},
                          {"threadId", threadID},
                          {"tool", Json(call->tool)},
                          {"turnId", Json(turnID)}};
    if (call->toolNamespace) callParams.insert_or_assign("namespace", Json(*call->toolNamespace));
    messages.push_back(JsonObject{{"id", Json(requestID)}, {"method", Json("item/tool/call")}, {"params", Json(std::move(callParams))}});
    waitingTurns_.insert_or_assign(requestID, WaitingTurn{thread.id, turnID, userMessage, call->reply.value_or(behaviour_.reply)});
    return messages;
  }
  auto replied = reply(thread, turnID, userMessage, behaviour_.reply);
  messages.insert(messages.end(), std::make_move_iterator(replied.begin()), std::make_move_iterator(replied.end()));
  return messages;
}

const ConversationToolCall* ConversationStore::toolCallOfTurn(const Thread& thread) const {
  if (behaviour_.toolCall) return &*behaviour_.toolCall;
  // A turn still waiting for its tool has not been kept yet, but it counts.
  const auto waiting = std::ranges::count(waitingTurns_, thread.id, [](const auto& entry) { return entry.second.threadID; });
  const auto index = thread.turns.size() + static_cast<std::size_t>(waiting);
  return index < behaviour_.toolCalls.size() ? &behaviour_.toolCalls[index] : nullptr;
}

bool ConversationStore::awaitsReply(const Json& id) const {
  const std::string* text = id.ifString();
  return text != nullptr && waitingTurns_.contains(*text);
}

std::vector<Json> ConversationStore::finishTurn(const Json& id, const std::optional<Json>& result, const std::optional<Json>& error) {
  const auto waiting = id.ifString() != nullptr ? waitingTurns_.find(*id.ifString()) : waitingTurns_.end();
  if (waiting == waitingTurns_.end()) return {};
  const WaitingTurn turn = std::move(waiting->second);
  waitingTurns_.erase(waiting);
  std::vector<std::string> deltas = turn.reply;
  if (result) {
    const Json* items = result->find("contentItems");
    for (const Json& item : items != nullptr && items->ifArray() != nullptr ? *items->ifArray() : JsonArray{}) {
      if (stringMember(item, "type") == "inputText") deltas.push_back("\n\n" + stringMember(item, "text"));
    }
  } else {
    deltas.push_back("\n\nThe tool call failed: " + (error ? stringMember(*error, "message") : std::string("no answer")));
  }
  const Json threadKey = JsonObject{{"threadId", Json(turn.threadID)}};
  Thread* thread = find(threadKey);
  // The thread went while its tool ran: nothing is left to reply in.
  if (thread == nullptr) return {};
  return reply(*thread, turn.turnID, turn.userMessage, deltas);
}

std::vector<Json> ConversationStore::reply(Thread& thread, const std::string& turnID, const Json& userMessage,
                                           const std::vector<std::string>& deltas) {
  const Json threadID(thread.id);
  std::string replyText;
  for (const auto& delta : deltas) replyText += delta;
  const auto agentMessage = [&](std::string_view shown) {
    return Json(JsonObject{{"id", Json(turnID + "-agent")}, {"text", Json(shown)}, {"type", Json("agentMessage")}});
  };
  const auto itemEvent = [&](std::string_view method, const Json& item) {
    return notification(method, {{"item", item}, {"threadId", threadID}, {"turnId", Json(turnID)}});
  };
  std::vector<Json> messages{itemEvent("item/started", agentMessage(""))};
  for (const auto& delta : deltas) {
    messages.push_back(notification("item/agentMessage/delta", {{"delta", Json(delta)},
                                                                 {"itemId", Json(turnID + "-agent")},
                                                                 {"threadId", threadID},
                                                                 {"turnId", Json(turnID)}}));
  }
  messages.push_back(itemEvent("item/completed", agentMessage(replyText)));
  const Json completed(JsonObject{{"id", Json(turnID)},
                                  {"items", Json(JsonArray{userMessage, agentMessage(replyText)})},
                                  {"status", Json("completed")}});
  thread.turns.push_back(completed);
  keep();
  messages.push_back(notification("turn/completed", {{"threadId", threadID}, {"turn", completed}}));
  return messages;
}

std::vector<Json> ConversationStore::manage(const Json& id, std::string_view method, Thread& thread) {
  const Json threadID(thread.id);
  if (method == "thread/delete") {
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

Json ConversationStore::record(const Thread& thread, bool withTurns) {
  JsonObject record{{"createdAt", Json(thread.createdAt)},
                    {"cwd", Json(thread.cwd)},
                    {"id", Json(thread.id)},
                    {"name", thread.preview.empty() ? Json() : Json(thread.preview)},
                    {"preview", Json(thread.preview)},
                    {"recencyAt", Json(thread.recencyAt)},
                    {"status", JsonObject{{"type", Json("idle")}}},
                    {"updatedAt", Json(thread.recencyAt)}};
  if (withTurns) record.emplace("turns", JsonArray(thread.turns));
  return record;
}

}  // namespace stand_in
