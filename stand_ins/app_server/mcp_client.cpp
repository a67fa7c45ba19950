#include "stand_ins/app_server/mcp_client.hpp"

#include <utility>

#include "foundation/json/json_text.hpp"

namespace stand_in {
namespace {

using foundation::JsonObject;

constexpr std::string_view kProtocolVersion = "2025-06-18";
constexpr std::int64_t kMethodNotFound = -32601;

}  // namespace

Json jsonRpcError(std::int64_t code, std::string message) {
  return JsonObject{{"code", Json(code)}, {"message", Json(std::move(message))}};
}

McpClient::McpClient(std::string name, McpServerLink* link, std::function<void(std::string_view)> note,
                     McpTimeouts timeouts, Clock clock)
    : name_(std::move(name)), link_(link), note_(std::move(note)), timeouts_(timeouts), clock_(std::move(clock)) {}

void McpClient::begin() {
  initializeDeadline_ = clock_() + timeouts_.startup;
  request(Purpose::initialize, "initialize",
          JsonObject{{"capabilities", JsonObject{{"elicitation", JsonObject{{"form", JsonObject{}}}}}},
                     {"clientInfo", JsonObject{{"name", Json("vaded-app-server")}, {"version", Json("0.156.0")}}},
                     {"protocolVersion", Json(kProtocolVersion)}});
}

std::vector<McpClient::Event> McpClient::receive(std::string_view line) {
  std::vector<Event> events;
  const auto message = foundation::readJson(line);
  if (!message || message->ifObject() == nullptr) {
    note_("MCP server " + name_ + " wrote a line that is not a JSON object");
    return events;
  }
  const Json* id = message->find("id");
  const std::string* method = message->findString("method");
  if (method != nullptr) {
    if (id != nullptr) answerServerRequest(*id, *method, message->find("params"), events);
    return events;  // its notifications (progress, log messages) change nothing here
  }
  const std::int64_t* number = id != nullptr ? id->ifInteger() : nullptr;
  const auto found = number != nullptr ? pending_.find(*number) : pending_.end();
  if (found == pending_.end()) {
    note_("MCP server " + name_ + " answered a request it was not asked");
    return events;
  }
  const Pending answered = found->second;
  pending_.erase(found);
  const Json* result = message->find("result");
  const Json* error = message->find("error");
  switch (answered.purpose) {
    case Purpose::initialize:
      if (result == nullptr) {
        note_("MCP server " + name_ + " refused initialize");
        return ended("it refused initialize");
      }
      initialized_ = true;
      initializeDeadline_.reset();
      if (std::exchange(reportsStartup_, false)) events.push_back(StartupStatus{"ready"});
      write(JsonObject{{"method", Json("notifications/initialized")}});
      request(Purpose::ping, "ping", JsonObject{});
      while (!waitingForInitialize_.empty()) {
        sendCall(waitingForInitialize_.front());
        waitingForInitialize_.pop_front();
      }
      break;
    case Purpose::ping:
      if (result == nullptr) note_("MCP server " + name_ + " refused a ping");
      break;
    case Purpose::toolCall:
      events.push_back(
          ToolAnswer{answered.callKey, result != nullptr ? std::optional(*result) : std::nullopt,
                     result != nullptr ? std::nullopt : std::optional(error != nullptr ? *error : Json())});
      break;
  }
  return events;
}

void McpClient::answerServerRequest(const Json& id, std::string_view method, const Json* params,
                                    std::vector<Event>& events) {
  if (method == "ping") {
    write(JsonObject{{"id", id}, {"result", JsonObject{}}});
    return;
  }
  if (method != "elicitation/create") {
    write(JsonObject{{"error", jsonRpcError(kMethodNotFound, "Method not found")}, {"id", id}});
    return;
  }
  std::optional<std::string> callKey;
  for (const auto& [number, pending] : pending_) {
    if (pending.purpose == Purpose::toolCall) callKey = pending.callKey;  // the latest call asks
  }
  events.push_back(Elicitation{id, params != nullptr ? *params : Json(JsonObject{}), std::move(callKey)});
}

std::vector<McpClient::Event> McpClient::ended(std::string why) {
  std::vector<Event> events;
  if (endedBecause_) return events;
  endedBecause_ = std::move(why);
  if (std::exchange(reportsStartup_, false)) events.push_back(StartupStatus{"failed"});
  for (const auto& [number, pending] : pending_) {
    if (pending.purpose == Purpose::toolCall) events.push_back(failedCall(pending.callKey));
  }
  for (const Call& call : waitingForInitialize_) events.push_back(failedCall(call.callKey));
  pending_.clear();
  waitingForInitialize_.clear();
  return events;
}

std::vector<McpClient::Event> McpClient::restarted(McpServerLink* link, std::string startFailure) {
  link_ = link;
  pending_.clear();
  waitingForInitialize_.clear();
  initialized_ = false;
  initializeDeadline_.reset();
  endedBecause_.reset();
  reportsStartup_ = true;
  if (link_ == nullptr) return ended(std::move(startFailure));
  begin();
  return {};
}

McpClient::ToolAnswer McpClient::failedCall(std::string callKey) const {
  return ToolAnswer{
      std::move(callKey), std::nullopt,
      jsonRpcError(kJsonRpcInternalError, "The MCP server " + name_ + " is not running: " + *endedBecause_)};
}

std::vector<McpClient::Event> McpClient::callTool(std::string callKey, const std::string& tool, const Json& arguments,
                                                  const Json& meta) {
  if (endedBecause_) return {failedCall(std::move(callKey))};
  Call call{std::move(callKey), tool, arguments, meta};
  if (initialized_) {
    sendCall(call);
  } else {
    waitingForInitialize_.push_back(std::move(call));
  }
  return {};
}

void McpClient::sendCall(const Call& call) {
  request(Purpose::toolCall, "tools/call",
          JsonObject{{"_meta", call.meta}, {"arguments", call.arguments}, {"name", Json(call.tool)}}, call.callKey);
}

void McpClient::cancel(const std::string& callKey, std::string_view reason) {
  std::erase_if(waitingForInitialize_, [&](const Call& call) { return call.callKey == callKey; });
  for (auto entry = pending_.begin(); entry != pending_.end(); ++entry) {
    if (entry->second.purpose != Purpose::toolCall || entry->second.callKey != callKey) continue;
    write(JsonObject{{"method", Json("notifications/cancelled")},
                     {"params", JsonObject{{"reason", Json(reason)}, {"requestId", Json(entry->first)}}}});
    pending_.erase(entry);
    return;
  }
}

void McpClient::answerElicitation(const Json& serverRequestID, const std::optional<Json>& result,
                                  const std::optional<Json>& error) {
  if (result) {
    write(JsonObject{{"id", serverRequestID}, {"result", *result}});
  } else {
    write(JsonObject{{"error", error.value_or(jsonRpcError(kJsonRpcInternalError, "no answer"))},
                     {"id", serverRequestID}});
  }
}

std::optional<std::chrono::steady_clock::time_point> McpClient::nextDue() const {
  if (endedBecause_) return std::nullopt;
  std::optional<std::chrono::steady_clock::time_point> earliest = initializeDeadline_;
  for (const auto& [id, pending] : pending_) {
    if (pending.deadline && (!earliest || *pending.deadline < *earliest)) earliest = pending.deadline;
  }
  return earliest;
}

std::vector<McpClient::Event> McpClient::timeReached() {
  const auto now = clock_();
  if (!endedBecause_ && initializeDeadline_ && now >= *initializeDeadline_) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeouts_.startup).count();
    note_("MCP server " + name_ + " did not answer initialize within " + std::to_string(seconds) + " s");
    return ended("it did not answer initialize within " + std::to_string(seconds) + " s");
  }
  std::vector<Event> events;
  std::vector<std::string> late;
  for (const auto& [id, pending] : pending_) {
    if (pending.deadline && now >= *pending.deadline) late.push_back(pending.callKey);
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeouts_.tool).count();
  for (std::string& callKey : late) {
    cancel(callKey, "The tool call timed out.");
    events.push_back(ToolAnswer{
        std::move(callKey), std::nullopt,
        jsonRpcError(kJsonRpcInternalError,
                     "The tool call of MCP server " + name_ + " timed out after " + std::to_string(seconds) + " s.")});
  }
  return events;
}

void McpClient::request(Purpose purpose, std::string_view method, Json params, std::string callKey) {
  const std::int64_t id = ++nextID_;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (purpose == Purpose::toolCall) deadline = clock_() + timeouts_.tool;
  pending_.emplace(id, Pending{purpose, std::move(callKey), deadline});
  write(JsonObject{{"id", Json(id)}, {"method", Json(method)}, {"params", std::move(params)}});
}

void McpClient::write(JsonObject message) {
  if (endedBecause_ || link_ == nullptr) return;
  message.insert_or_assign("jsonrpc", Json("2.0"));
  auto line = foundation::writeJson(Json(std::move(message)));
  if (!line) {
    note_("a message for MCP server " + name_ + " could not be written as JSON");
    return;
  }
  *line += '\n';
  if (!link_->send(*line)) note_("writing to MCP server " + name_ + " failed");
}

}  // namespace stand_in
