#include "stand_ins/app_server/mcp_relay.hpp"

#include "foundation/json/json_text.hpp"

#include <algorithm>
#include <utility>

namespace stand_in {
using foundation::JsonObject;

namespace {

Json startupStatus(const std::string& server, std::string_view status) {
  return JsonObject{{"method", Json("mcpServer/startupStatus/updated")},
                    {"params", JsonObject{{"name", Json(server)}, {"status", Json(status)}}}};
}

}  // namespace

McpRelay::McpRelay(const std::vector<McpServerConnection>& servers, std::function<void(std::string_view)> note,
                   StartAgain startAgain, McpClient::Clock clock)
    : note_(std::move(note)), startAgain_(std::move(startAgain)) {
  for (const McpServerConnection& server : servers) {
    clients_.push_back(std::make_unique<McpClient>(server.name, server.link, note_, server.timeouts, clock));
    if (server.link == nullptr) (void)clients_.back()->ended(server.startFailure);
  }
}

void McpRelay::begin() {
  for (const auto& each : clients_) each->begin();
}

McpClient* McpRelay::client(const std::string& server) {
  const auto found = std::ranges::find(clients_, server, &McpClient::name);
  return found == clients_.end() ? nullptr : found->get();
}

McpRelay::Said McpRelay::carryOut(const std::vector<McpToolOrder>& orders) {
  Said said;
  for (const McpToolOrder& order : orders) {
    McpClient* server = client(order.server);
    if (order.kind == McpToolOrder::Kind::cancel) {
      if (server != nullptr) server->cancel(order.callKey, "The person interrupted the turn.");
      withdraw(order.server, order.callKey, said);
      threadOfCall_.erase(order.callKey);
      continue;
    }
    if (server == nullptr) {
      said.answers.push_back(
          {order.callKey, std::nullopt,
           jsonRpcError(kJsonRpcInternalError, "No MCP server " + order.server + " is configured.")});
      continue;
    }
    threadOfCall_.insert_or_assign(order.callKey, order.threadID);
    const Json turnMetadata = JsonObject{
        {"session_id", Json(order.threadID)}, {"thread_id", Json(order.threadID)}, {"turn_id", Json(order.callKey)}};
    const Json meta = JsonObject{{"callId", Json(order.callID)},
                                 {"progressToken", Json(static_cast<std::int64_t>(++progressTokenCount_))},
                                 {"threadId", Json(order.threadID)},
                                 {"x-vaded-turn-metadata", turnMetadata}};
    Said answered = heard(*server, server->callTool(order.callKey, order.tool, order.arguments, meta));
    said.answers.insert(said.answers.end(), answered.answers.begin(), answered.answers.end());
  }
  return said;
}

McpRelay::Said McpRelay::receive(const std::string& server, std::string_view line) {
  McpClient* from = client(server);
  return from != nullptr ? heard(*from, from->receive(line)) : Said{};
}

McpRelay::Said McpRelay::outputEnded(const std::string& server) {
  note_("the output of MCP server " + server + " ended");
  McpClient* from = client(server);
  return from != nullptr ? heard(*from, from->ended("its output ended")) : Said{};
}

McpRelay::Said McpRelay::startStoppedAgain() {
  Said said;
  if (!startAgain_) return said;
  for (const auto& each : clients_) {
    if (each->running()) continue;
    said.messages.push_back(startupStatus(each->name(), "starting"));
    const McpServerConnection connection = startAgain_(each->name());
    Said started = heard(*each, each->restarted(connection.link, connection.startFailure));
    said.messages.insert(said.messages.end(), started.messages.begin(), started.messages.end());
  }
  return said;
}

McpRelay::Said McpRelay::heard(McpClient& from, std::vector<McpClient::Event> events) {
  Said said;
  for (McpClient::Event& event : events) {
    if (auto* elicitation = std::get_if<McpClient::Elicitation>(&event)) {
      put(from, std::move(*elicitation), said);
    } else if (const auto* status = std::get_if<McpClient::StartupStatus>(&event)) {
      said.messages.push_back(startupStatus(from.name(), status->status));
    } else {
      McpClient::ToolAnswer& answer = std::get<McpClient::ToolAnswer>(event);
      threadOfCall_.erase(answer.callKey);
      said.answers.push_back(std::move(answer));
    }
  }
  return said;
}

void McpRelay::put(McpClient& from, McpClient::Elicitation elicitation, Said& said) {
  JsonObject* params = elicitation.params.ifObject();
  const auto thread = elicitation.callKey ? threadOfCall_.find(*elicitation.callKey) : threadOfCall_.end();
  if (params == nullptr || thread == threadOfCall_.end()) {
    note_("MCP server " + from.name() + " asked an elicitation outside a tool call; it was refused");
    from.answerElicitation(elicitation.serverRequestID, std::nullopt,
                           jsonRpcError(kJsonRpcInternalError, "No tool call of this server is running."));
    return;
  }
  // The application reads the turn and the server of the request from its params.
  if (!params->contains("mode")) params->insert_or_assign("mode", Json("form"));
  params->insert_or_assign("serverName", Json(from.name()));
  params->insert_or_assign("threadId", Json(thread->second));
  params->insert_or_assign("turnId", Json(thread->first));
  const Json requestID("stand-in-elicitation-" + std::to_string(++formCount_));
  note_("MCP server " + from.name() + " put a form to the application: " +
        foundation::writeJson(elicitation.params).value_or("(not writable)"));
  forms_.push_back({requestID, from.name(), elicitation.serverRequestID, thread->second, thread->first});
  said.messages.push_back(JsonObject{
      {"id", requestID}, {"method", Json("mcpServer/elicitation/request")}, {"params", std::move(elicitation.params)}});
}

void McpRelay::withdraw(const std::string& server, const std::string& callKey, Said& said) {
  std::erase_if(forms_, [&](const PutForm& form) {
    if (form.server != server || form.callKey != callKey) return false;
    said.messages.push_back(
        JsonObject{{"method", Json("serverRequest/resolved")},
                   {"params", JsonObject{{"requestId", form.requestID}, {"threadId", Json(form.threadID)}}}});
    return true;
  });
}

std::optional<std::chrono::steady_clock::time_point> McpRelay::nextDue() const {
  std::optional<std::chrono::steady_clock::time_point> earliest;
  for (const auto& each : clients_) {
    const auto due = each->nextDue();
    if (due && (!earliest || *due < *earliest)) earliest = due;
  }
  return earliest;
}

McpRelay::Said McpRelay::timeReached() {
  Said said;
  for (const auto& each : clients_) {
    Said heardNow = heard(*each, each->timeReached());
    said.messages.insert(said.messages.end(), heardNow.messages.begin(), heardNow.messages.end());
    said.answers.insert(said.answers.end(), heardNow.answers.begin(), heardNow.answers.end());
  }
  return said;
}

bool McpRelay::answerForm(const Json& requestID, const std::optional<Json>& result, const std::optional<Json>& error) {
  const auto form = std::ranges::find(forms_, requestID, &PutForm::requestID);
  if (form == forms_.end()) return false;
  if (McpClient* server = client(form->server)) server->answerElicitation(form->serverRequestID, result, error);
  forms_.erase(form);
  return true;
}

}  // namespace stand_in
