#pragma once
// Between the turns and the launch's MCP servers: it carries out the turns' tool calls (each with the
// "_meta" that names its thread and turn) and cancellations, puts a server's "elicitation/create" to the
// application as "mcpServer/elicitation/request" in the scope of the turn whose call asked it, returns
// the application's answer to the server, and withdraws a form whose call was cancelled. A server that is
// not running stays so until the runtime's reload starts it again; its start-up is told to the
// application ("mcpServer/startupStatus/updated": "starting", then "ready" or "failed").
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json.hpp"
#include "stand_ins/app_server/mcp_client.hpp"
#include "stand_ins/app_server/running_turn.hpp"

namespace stand_in {

using foundation::Json;

// One MCP server of the launch as the engine reaches it: its link, or why it did not start.
struct McpServerConnection {
  std::string name;
  McpServerLink* link = nullptr;
  std::string startFailure;  // set when `link` is none
  McpTimeouts timeouts;
};

class McpRelay {
 public:
  // What the relay has for the engine: messages for the application (forms put or withdrawn), then the
  // answers to the turns' calls.
  struct Said {
    std::vector<Json> messages;
    std::vector<McpClient::ToolAnswer> answers;
  };

  // Starts a server of the launch again: its new connection.
  using StartAgain = std::function<McpServerConnection(const std::string& server)>;

  McpRelay(const std::vector<McpServerConnection>& servers, std::function<void(std::string_view)> note,
           StartAgain startAgain = {}, McpClient::Clock clock = std::chrono::steady_clock::now);

  // Each started server is sent its "initialize".
  void begin();
  Said carryOut(const std::vector<McpToolOrder>& orders);
  Said receive(const std::string& server, std::string_view line);
  Said outputEnded(const std::string& server);
  // The runtime's reload: every server that is not running is started again.
  Said startStoppedAgain();
  // True when `requestID` was a form of a server's: the answer has gone to that server.
  bool answerForm(const Json& requestID, const std::optional<Json>& result, const std::optional<Json>& error);
  // The servers' timeouts: when the next one is due, and what passing it does.
  std::optional<std::chrono::steady_clock::time_point> nextDue() const;
  Said timeReached();

 private:
  // A server's elicitation put to the application, until it answers.
  struct PutForm {
    Json requestID;  // ours, towards the application
    std::string server;
    Json serverRequestID;
    std::string threadID;
    std::string callKey;
  };

  McpClient* client(const std::string& server);
  Said heard(McpClient& client, std::vector<McpClient::Event> events);
  void put(McpClient& client, McpClient::Elicitation elicitation, Said& said);
  void withdraw(const std::string& server, const std::string& callKey, Said& said);

  std::vector<std::unique_ptr<McpClient>> clients_;
  std::function<void(std::string_view)> note_;
  StartAgain startAgain_;
  std::map<std::string, std::string> threadOfCall_;  // the thread of each call key that made a call
  std::vector<PutForm> forms_;
  std::uint64_t formCount_ = 0;
  std::uint64_t progressTokenCount_ = 0;
};

}  // namespace stand_in
