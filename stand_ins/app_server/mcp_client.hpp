#pragma once
// The stand-in runtime as the client of one MCP server (JSON-RPC 2.0 lines): "initialize" announcing
// form elicitations, then "notifications/initialized" and a "ping"; tool calls, sent once the server
// is initialized, each known by the key of the turn that made it; "notifications/cancelled" for a call
// the turn no longer waits for; the server's "ping" answered at once, and its "elicitation/create"
// handed to the engine with the key of the call it belongs to, to be answered as the application
// answers. A server that has not answered "initialize" within its startup timeout counts as ended; a call
// not answered within the tool timeout is cancelled and fails. A server started again starts over, and
// tells how its start went ("ready" or "failed"). Runs on the engine's thread.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/json/json.hpp"
#include "stand_ins/app_server/mcp_server_link.hpp"

namespace stand_in {

using foundation::Json;

inline constexpr std::int64_t kJsonRpcInternalError = -32603;

// A JSON-RPC error object {"code", "message"}.
Json jsonRpcError(std::int64_t code, std::string message);

// How long a server may take to answer "initialize", and a tool call.
struct McpTimeouts {
  std::chrono::milliseconds startup{10'000};
  std::chrono::milliseconds tool{60'000};
};

class McpClient {
 public:
  struct ToolAnswer {
    std::string callKey;
    std::optional<Json> result;
    std::optional<Json> error;  // a JSON-RPC error object, or {"message"} when the server failed
  };
  struct Elicitation {
    Json serverRequestID;
    Json params;
    std::optional<std::string> callKey;  // none: no call of ours is running
  };
  // How the start of a server started again went: "ready" once it answered "initialize", else "failed".
  struct StartupStatus {
    std::string status;
  };
  using Event = std::variant<ToolAnswer, Elicitation, StartupStatus>;

  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // `link`: none for a server that did not start (then `ended` is called at once).
  McpClient(std::string name, McpServerLink* link, std::function<void(std::string_view)> note,
            McpTimeouts timeouts = {}, Clock clock = std::chrono::steady_clock::now);

  const std::string& name() const { return name_; }
  void begin();
  std::vector<Event> receive(std::string_view line);
  // The server is gone (or never started, with `why`): every call waiting fails, later ones at once.
  std::vector<Event> ended(std::string why);
  bool running() const { return !endedBecause_; }
  // The server started again, through `link`; none when it did not start, for `startFailure`. Nothing
  // of the server before carries over.
  std::vector<Event> restarted(McpServerLink* link, std::string startFailure);
  std::vector<Event> callTool(std::string callKey, const std::string& tool, const Json& arguments, const Json& meta);
  void cancel(const std::string& callKey, std::string_view reason);
  void answerElicitation(const Json& serverRequestID, const std::optional<Json>& result,
                         const std::optional<Json>& error);
  // When `timeReached` has a timeout to act on; none while nothing waits.
  std::optional<std::chrono::steady_clock::time_point> nextDue() const;
  std::vector<Event> timeReached();

 private:
  struct Call {
    std::string callKey;
    std::string tool;
    Json arguments;
    Json meta;
  };
  enum class Purpose { initialize, ping, toolCall };
  struct Pending {
    Purpose purpose;
    std::string callKey;                                            // for a tool call
    std::optional<std::chrono::steady_clock::time_point> deadline;  // for a tool call
  };

  void request(Purpose purpose, std::string_view method, Json params, std::string callKey = {});
  void write(foundation::JsonObject message);
  void sendCall(const Call& call);
  void answerServerRequest(const Json& id, std::string_view method, const Json* params, std::vector<Event>& events);
  ToolAnswer failedCall(std::string callKey) const;

  std::string name_;
  McpServerLink* link_;
  std::function<void(std::string_view)> note_;
  McpTimeouts timeouts_;
  Clock clock_;
  std::optional<std::chrono::steady_clock::time_point> initializeDeadline_;
  std::int64_t nextID_ = 0;
  std::map<std::int64_t, Pending> pending_;
  std::deque<Call> waitingForInitialize_;
  bool initialized_ = false;
  bool reportsStartup_ = false;  // started again: its start's outcome is told
  std::optional<std::string> endedBecause_;
};

}  // namespace stand_in
