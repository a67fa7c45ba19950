#include "stand_ins/app_server/running_turn.hpp"

#include <utility>

#include "stand_ins/app_server/conversation_messages.hpp"
#include "stand_ins/app_server/reply_words.hpp"
#include "stand_ins/app_server/working_folder.hpp"

namespace stand_in {
namespace {

using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::string_view kListingCommand = "ls -A";

// Why a tool call got no answer.
std::string failedCallWords(const std::optional<Json>& error) {
  return "The tool call failed: " + (error ? stringMember(*error, "message") : std::string("no answer"));
}

// What a tool's answer adds to the message after it: the texts of its `content` items of type
// `textType`, or why it failed.
std::vector<std::string> toolAnswerDeltas(const std::optional<Json>& result, const std::optional<Json>& error,
                                          std::string_view content, std::string_view textType) {
  std::vector<std::string> deltas;
  if (!result) {
    deltas.push_back("\n\n" + failedCallWords(error));
    return deltas;
  }
  const Json* items = result->find(content);
  for (const Json& item : items != nullptr && items->ifArray() != nullptr ? *items->ifArray() : JsonArray{}) {
    if (stringMember(item, "type") == textType) deltas.push_back("\n\n" + stringMember(item, "text"));
  }
  return deltas;
}

// The text with each "{folder}" replaced by the folder, so that the person knows where to act.
std::string withFolderNamed(std::string_view text, std::string_view folder) {
  constexpr std::string_view placeholder = "{folder}";
  std::string named;
  for (std::size_t start = 0;;) {
    const std::size_t found = text.find(placeholder, start);
    named.append(text.substr(start, found == std::string_view::npos ? std::string_view::npos : found - start));
    if (found == std::string_view::npos) return named;
    named.append(folder);
    start = found + placeholder.size();
  }
}

}  // namespace

RunningTurn::RunningTurn(std::string threadID, std::string turnID, std::string cwd, Json userMessage,
                         std::deque<Step> steps, std::vector<McpToolOrder>& mcpOrders)
    : threadID_(std::move(threadID)),
      turnID_(std::move(turnID)),
      cwd_(std::move(cwd)),
      steps_(std::move(steps)),
      mcpOrders_(&mcpOrders) {
  items_.push_back(std::move(userMessage));
}

std::vector<Json> RunningTurn::advance(TimePoint now) {
  std::vector<Json> messages;
  while (!completed() && !awaited_) {
    if (speaking_) {
      if (speaking_->remaining.empty()) {
        finishSaying(messages);
        continue;
      }
      if (speaking_->pace.count() > 0 && now < speaking_->due) break;
      std::string delta = std::move(speaking_->remaining.front());
      speaking_->remaining.pop_front();
      speaking_->text += delta;
      speaking_->due += speaking_->pace;
      messages.push_back(threadNotification("item/agentMessage/delta", {{"delta", Json(std::move(delta))},
                                                                  {"itemId", Json(speaking_->itemID)},
                                                                  {"turnId", Json(turnID_)}}));
      continue;
    }
    if (steps_.empty()) {
      complete("completed", messages);
      break;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    run(step, now, messages);
  }
  return messages;
}

std::optional<RunningTurn::TimePoint> RunningTurn::nextDue() const {
  if (completed() || awaited_ || !speaking_ || speaking_->remaining.empty()) return std::nullopt;
  return speaking_->due;
}

void RunningTurn::run(const Step& step, TimePoint now, std::vector<Json>& messages) {
  if (const auto* say = std::get_if<Say>(&step)) {
    startSaying(*say, now, messages);
  } else if (const auto* mcpTool = std::get_if<CallTool>(&step); mcpTool != nullptr && mcpTool->call.mcpServer) {
    callMcpTool(mcpTool->call, messages);
  } else if (const auto* tool = std::get_if<CallTool>(&step)) {
    const std::string requestID = "stand-in-tool-call-" + turnID_;
    JsonObject params{{"arguments", tool->call.arguments},
                      {"callId", Json(turnID_ + "-tool")},
                      {"threadId", Json(threadID_)},
                      {"tool", Json(tool->call.tool)},
                      {"turnId", Json(turnID_)}};
    if (tool->call.toolNamespace) params.insert_or_assign("namespace", Json(*tool->call.toolNamespace));
    messages.push_back(itemEvent("item/started", dynamicToolCallItem(tool->call, "inProgress", Json(), Json())));
    messages.push_back(JsonObject{{"id", Json(requestID)}, {"method", Json("item/tool/call")}, {"params", Json(std::move(params))}});
    awaited_ = Awaited{Json(requestID), *tool};
  } else if (const auto* ask = std::get_if<AskApproval>(&step)) {
    const std::string requestID = "stand-in-approval-" + turnID_;
    messages.push_back(JsonObject{{"id", Json(requestID)},
                                  {"method", Json("item/commandExecution/requestApproval")},
                                  {"params", JsonObject{{"command", Json(kListingCommand)},
                                                        {"cwd", Json(cwd_)},
                                                        {"itemId", Json(turnID_ + "-command")},
                                                        {"reason", Json(ask->approval.reason)},
                                                        {"threadId", Json(threadID_)},
                                                        {"turnId", Json(turnID_)}}}});
    awaited_ = Awaited{Json(requestID), *ask};
  } else {
    const FolderEdit& edit = std::get<EditFolder>(step).edit;
    if (!inGitWorkingTree(cwd_)) {
      replaceReply(wordPieces(withFolderNamed(edit.replyOutsideGit, cwd_)));
      return;
    }
    auto change = applyFolderEdit(cwd_, edit);
    if (!change) {
      replaceReply(wordPieces("I could not edit " + edit.fileName + ": " + change.error()));
      return;
    }
    const auto fileChange = [&](std::string_view status) {
      return Json(JsonObject{{"changes", JsonArray{*change}},
                             {"id", Json(turnID_ + "-edit")},
                             {"status", Json(status)},
                             {"type", Json("fileChange")}});
    };
    messages.push_back(itemEvent("item/started", fileChange("inProgress")));
    items_.push_back(fileChange("completed"));
    messages.push_back(itemEvent("item/completed", items_.back()));
  }
}

void RunningTurn::startSaying(Say say, TimePoint now, std::vector<Json>& messages) {
  ++agentMessageCount_;
  std::string itemID = turnID_ + "-agent" + (agentMessageCount_ == 1 ? "" : "-" + std::to_string(agentMessageCount_));
  // Its place among the items is where it started: a message steered in meanwhile comes after it.
  items_.push_back(JsonObject{{"id", Json(itemID)}, {"text", Json("")}, {"type", Json("agentMessage")}});
  messages.push_back(itemEvent("item/started", items_.back()));
  speaking_ = Speaking{std::move(itemID), "", {std::make_move_iterator(say.deltas.begin()), std::make_move_iterator(say.deltas.end())},
                       say.pace, now + say.pace, items_.size() - 1};
}

void RunningTurn::finishSaying(std::vector<Json>& messages) {
  Json& item = items_[speaking_->itemIndex];
  item = JsonObject{{"id", Json(speaking_->itemID)}, {"text", Json(speaking_->text)}, {"type", Json("agentMessage")}};
  messages.push_back(itemEvent("item/completed", item));
  speaking_.reset();
}

bool RunningTurn::awaits(const Json& requestID) const {
  return awaited_ && !awaited_->mcp && awaited_->requestID == requestID;
}

bool RunningTurn::awaitsMcpCall() const { return awaited_ && awaited_->mcp; }

void RunningTurn::callMcpTool(const ConversationToolCall& call, std::vector<Json>& messages) {
  messages.push_back(itemEvent("item/started", mcpToolCallItem(call, "inProgress")));
  mcpOrders_->push_back(
      {McpToolOrder::Kind::call, *call.mcpServer, turnID_, threadID_, turnID_ + "-mcp", call.tool, call.arguments});
  awaited_ = Awaited{Json(), CallTool{call}, true};
}

Json RunningTurn::dynamicToolCallItem(const ConversationToolCall& call, std::string_view status, Json contentItems,
                                      Json success) const {
  return JsonObject{{"arguments", call.arguments},
                    {"contentItems", std::move(contentItems)},
                    {"id", Json(turnID_ + "-tool")},
                    {"namespace", call.toolNamespace ? Json(*call.toolNamespace) : Json()},
                    {"status", Json(status)},
                    {"success", std::move(success)},
                    {"tool", Json(call.tool)},
                    {"type", Json("dynamicToolCall")}};
}

void RunningTurn::receiveToolAnswer(const ConversationToolCall& call, const std::optional<Json>& result,
                                    const std::optional<Json>& error, std::vector<Json>& messages) {
  const Json* success = result ? result->find("success") : nullptr;
  const bool succeeded = success != nullptr && *success == Json(true);
  const Json* contentItems = result ? result->find("contentItems") : nullptr;
  items_.push_back(dynamicToolCallItem(call, succeeded ? "completed" : "failed",
                                       contentItems != nullptr ? *contentItems : Json(), Json(succeeded)));
  messages.push_back(itemEvent("item/completed", items_.back()));
  if (call.answer) {
    sayAfterTool(call, succeeded, error);
  } else {
    extendReply(toolAnswerDeltas(result, error, "contentItems", "inputText"));
  }
}

void RunningTurn::sayAfterTool(const ConversationToolCall& call, bool succeeded, const std::optional<Json>& error) {
  // Before anything steered in while the tool ran: the acknowledgement comes after the answer.
  std::string words = succeeded ? *call.answer
                      : error   ? failedCallWords(error)
                                : "The tool reported a failure; what it answered is in its call above.";
  steps_.push_front(Say{wordPieces(words), std::chrono::milliseconds(0)});
}

Json RunningTurn::mcpToolCallItem(const ConversationToolCall& call, std::string_view status) const {
  return JsonObject{{"arguments", call.arguments},     {"error", Json()},
                    {"id", Json(turnID_ + "-mcp")},    {"result", Json()},
                    {"server", Json(*call.mcpServer)}, {"status", Json(status)},
                    {"tool", Json(call.tool)},         {"type", Json("mcpToolCall")}};
}

void RunningTurn::receiveMcpFailure(const ConversationToolCall& call, std::string_view why,
                                    std::vector<Json>& messages) {
  Json item = mcpToolCallItem(call, "failed");
  item.ifObject()->insert_or_assign("error", JsonObject{{"message", Json(why)}});
  items_.push_back(std::move(item));
  messages.push_back(itemEvent("item/completed", items_.back()));
}

std::vector<Json> RunningTurn::receiveMcpAnswer(const std::optional<Json>& result, const std::optional<Json>& error,
                                                TimePoint now) {
  const ConversationToolCall call = std::get<CallTool>(awaited_->step).call;
  awaited_.reset();
  std::vector<Json> messages;
  const Json* isError = result ? result->find("isError") : nullptr;
  if (result) {
    Json item = mcpToolCallItem(call, isError != nullptr && *isError == Json(true) ? "failed" : "completed");
    item.ifObject()->insert_or_assign("result", *result);
    items_.push_back(std::move(item));
    messages.push_back(itemEvent("item/completed", items_.back()));
  } else {
    receiveMcpFailure(call, error ? stringMember(*error, "message") : std::string("no answer"), messages);
  }
  if (call.answer) {
    sayAfterTool(call, result && (isError == nullptr || *isError != Json(true)), error);
  } else {
    extendReply(toolAnswerDeltas(result, error, "content", "text"));
  }
  auto later = advance(now);
  messages.insert(messages.end(), std::make_move_iterator(later.begin()), std::make_move_iterator(later.end()));
  return messages;
}

std::vector<Json> RunningTurn::receiveReply(const std::optional<Json>& result, const std::optional<Json>& error, TimePoint now) {
  const Awaited awaited = std::move(*awaited_);
  awaited_.reset();
  std::vector<Json> messages;
  if (const auto* tool = std::get_if<CallTool>(&awaited.step)) {
    receiveToolAnswer(tool->call, result, error, messages);
  } else {
    const std::string decision = result ? stringMember(*result, "decision") : std::string();
    if (decision == "cancel") {
      complete("interrupted", messages);
      return messages;
    }
    if (decision == "accept" || decision == "acceptForSession") {
      listFolderApproved(messages);
    } else {
      items_.push_back(JsonObject{{"command", Json(kListingCommand)},
                                  {"cwd", Json(cwd_)},
                                  {"id", Json(turnID_ + "-command")},
                                  {"status", Json("declined")},
                                  {"type", Json("commandExecution")}});
      messages.push_back(itemEvent("item/completed", items_.back()));
      replaceReply(wordPieces(std::get<AskApproval>(awaited.step).approval.replyDeclined));
    }
  }
  auto later = advance(now);
  messages.insert(messages.end(), std::make_move_iterator(later.begin()), std::make_move_iterator(later.end()));
  return messages;
}

void RunningTurn::listFolderApproved(std::vector<Json>& messages) {
  const auto command = [&](std::string_view status) {
    return JsonObject{{"command", Json(kListingCommand)}, {"cwd", Json(cwd_)}, {"id", Json(turnID_ + "-command")},
                      {"status", Json(status)}, {"type", Json("commandExecution")}};
  };
  messages.push_back(itemEvent("item/started", command("inProgress")));
  const FolderListing listing = listFolder(cwd_);
  JsonObject ran = command(listing.exitCode == 0 ? "completed" : "failed");
  ran.insert_or_assign("aggregatedOutput", Json(listing.output));
  ran.insert_or_assign("exitCode", Json(static_cast<std::int64_t>(listing.exitCode)));
  items_.push_back(std::move(ran));
  messages.push_back(itemEvent("item/completed", items_.back()));
}

std::vector<Json> RunningTurn::interrupt() {
  std::vector<Json> messages;
  if (completed()) return messages;
  if (awaitsMcpCall()) {
    const ConversationToolCall& call = std::get<CallTool>(awaited_->step).call;
    mcpOrders_->push_back(
        {McpToolOrder::Kind::cancel, *call.mcpServer, turnID_, threadID_, turnID_ + "-mcp", call.tool, call.arguments});
    receiveMcpFailure(call, "The turn was interrupted.", messages);
    awaited_.reset();
  }
  // The runtime waits no more for its request: the application withdraws it from the page.
  if (awaited_) {
    messages.push_back(threadNotification("serverRequest/resolved", {{"requestId", awaited_->requestID}}));
    // The tool's call ends with the turn, unanswered.
    if (const auto* tool = std::get_if<CallTool>(&awaited_->step)) {
      items_.push_back(dynamicToolCallItem(tool->call, "failed", Json(), Json(false)));
      messages.push_back(itemEvent("item/completed", items_.back()));
    }
    awaited_.reset();
  }
  if (speaking_) finishSaying(messages);
  complete("interrupted", messages);
  return messages;
}

Json RunningTurn::userMessage(std::string id, const JsonArray& input, const std::string* clientID) {
  JsonObject fields{{"content", Json(input)}, {"id", Json(std::move(id))}, {"type", Json("userMessage")}};
  // The page tells its own copy of the message by the id it gave it.
  if (clientID != nullptr) fields.insert_or_assign("clientId", Json(*clientID));
  return fields;
}

std::vector<Json> RunningTurn::steer(const JsonArray& input, const std::string* clientID,
                                     std::vector<std::string> acknowledgement, TimePoint now) {
  std::vector<Json> messages;
  if (completed()) return messages;
  Json userMessage = RunningTurn::userMessage(turnID_ + "-steer-" + std::to_string(++steerCount_), input, clientID);
  messages.push_back(itemEvent("item/started", userMessage));
  messages.push_back(itemEvent("item/completed", userMessage));
  items_.push_back(std::move(userMessage));
  steps_.push_back(Say{std::move(acknowledgement), std::chrono::milliseconds(0)});
  auto later = advance(now);
  messages.insert(messages.end(), std::make_move_iterator(later.begin()), std::make_move_iterator(later.end()));
  return messages;
}

void RunningTurn::replaceReply(std::vector<std::string> deltas) {
  for (Step& step : steps_) {
    if (auto* say = std::get_if<Say>(&step)) {
      say->deltas = std::move(deltas);
      return;
    }
  }
  steps_.push_back(Say{std::move(deltas), std::chrono::milliseconds(0)});
}

void RunningTurn::extendReply(const std::vector<std::string>& deltas) {
  for (Step& step : steps_) {
    if (auto* say = std::get_if<Say>(&step)) {
      say->deltas.insert(say->deltas.end(), deltas.begin(), deltas.end());
      return;
    }
  }
  if (!deltas.empty()) steps_.push_back(Say{deltas, std::chrono::milliseconds(0)});
}

void RunningTurn::complete(std::string_view status, std::vector<Json>& messages) {
  status_ = std::string(status);
  messages.push_back(threadNotification("turn/completed", {{"turn", record()}}));
}

Json RunningTurn::record() const {
  return JsonObject{{"id", Json(turnID_)}, {"items", Json(JsonArray(items_))}, {"status", Json(status_)}};
}

Json RunningTurn::threadNotification(std::string_view method, JsonObject params) const {
  params.insert_or_assign("threadId", Json(threadID_));
  return notification(method, std::move(params));
}

Json RunningTurn::itemEvent(std::string_view method, const Json& item) const {
  return threadNotification(method, {{"item", item}, {"turnId", Json(turnID_)}});
}

}  // namespace stand_in
