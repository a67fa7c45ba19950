#pragma once
// The app-server side of the protocol: the handshake, default answers, and the scenario's rules run on
// each event. The program feeds it events one at a time, and the clock when a streamed reply is due;
// only paced floods write from threads of their own.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "stand_ins/app_server/conversation_store.hpp"
#include "stand_ins/app_server/extension_catalog.hpp"
#include "stand_ins/app_server/inbound_message.hpp"
#include "stand_ins/app_server/invocation.hpp"
#include "stand_ins/app_server/layered_config.hpp"
#include "stand_ins/app_server/mcp_relay.hpp"
#include "stand_ins/app_server/peer_output.hpp"
#include "stand_ins/app_server/scenario.hpp"
#include "stand_ins/app_server/session_stop_hooks.hpp"

namespace stand_in {

inline constexpr std::string_view standInUserAgent = "vaded-app-server/0.156.0 (stand-in)";

// What the program does after an event.
struct Continuation {
  enum class Kind { keepRunning, exit, hang };
  Kind kind = Kind::keepRunning;
  int exitStatus = 0;
  friend bool operator==(const Continuation&, const Continuation&) = default;
};

// What the launch gave the runtime besides its scenario.
struct LaunchPeers {
  // The Stop hooks of its session flags: listed by "hooks/list" with a `configuration`, and the trusted
  // synchronous ones run when a turn ends, before its "turn/completed".
  std::vector<SessionStopHook> stopHooks;
  std::vector<McpServerConnection> mcpServers;
  // Starts one of them again, for the reload ("config/mcpServer/reload") of a server not running.
  McpRelay::StartAgain startMcpServerAgain;
  Environment environment;  // the hooks run with it
};

class RuleEngine {
 public:
  // `directory`: where the conversations are kept between runs (none: in memory only).
  RuleEngine(Scenario scenario, std::string vadedHome, PeerOutput& output,
             std::optional<std::filesystem::path> directory = std::nullopt, LaunchPeers launch = {});

  Continuation start();
  // One received line without its line feed.
  Continuation receiveLine(std::string_view line);
  // Standard input has ended: the rule for it runs, then the program exits 0 unless told otherwise.
  Continuation inputClosed();
  // When a running turn has more to stream, or an MCP server's timeout passes: `timeReached` is due then,
  // even while no input arrives.
  std::optional<std::chrono::steady_clock::time_point> nextDue() const;
  Continuation timeReached();
  // A line an MCP server wrote, and the end of its output.
  Continuation receiveMcpLine(const std::string& server, std::string_view line);
  Continuation mcpServerOutputEnded(const std::string& server);

 private:
  enum class Handshake { awaitingInitialize, awaitingInitialized, ready };

  // A request as it arrived, with what it gets when nothing says otherwise.
  struct ReceivedRequest {
    Json id;
    std::string method;
    Json defaultResult;
    std::optional<Json> defaultError;
  };

  struct HeldRequest {
    std::string label;
    ReceivedRequest request;
  };

  Continuation handleRequest(InboundRequest request);
  Continuation handleNotification(const InboundNotification& notification);
  Continuation handleReply(const InboundReply& reply);

  ReceivedRequest withDefaults(InboundRequest request) const;
  Json handshakeResult() const;

  Rule* firstMatchingRule(Trigger trigger, const std::string* method, const Json* id);
  Continuation run(const Rule& rule, const ReceivedRequest* trigger);
  Continuation perform(const Action& action, const ReceivedRequest* trigger);

  void answer(const ReceivedRequest& request, const Answer& answer);
  // What a request gets when no rule answers it: from the conversations when they hold its method.
  void answerByDefault(const ReceivedRequest& request);
  // Messages of the conversations, their server requests noted as awaiting a reply.
  void writeConversationMessages(const std::vector<Json>& messages);
  void streamReply(const ReceivedRequest& request, const StreamReplyAction& reply);
  void release(const ReleaseAction& action);
  void writeMessage(const Json& message);
  // A message of ours for the application; a server request among them awaits its reply like a rule's.
  void writeAwaitingReply(const Json& message);
  // What the MCP servers said: forms put or withdrawn, then the answers to the turns' calls.
  void writeMcpSaid(McpRelay::Said said);
  void runStopHooks(const Json& turnCompleted);
  // A flood with a pace runs beside the engine; its lines and the engine's never split each other.
  void startPacedFlood(FloodAction flood);

  Scenario scenario_;
  std::vector<std::uint64_t> firings_;  // per rule
  std::string vadedHome_;
  PeerOutput& output_;
  Handshake handshake_ = Handshake::awaitingInitialize;
  std::vector<HeldRequest> held_;
  std::vector<Json> unansweredServerRequests_;
  std::uint64_t receivedLineCount_ = 0;
  std::uint64_t streamedTurnCount_ = 0;
  std::unique_ptr<ConversationStore> conversations_;  // present when the scenario asks for them
  std::unique_ptr<LayeredConfig> configuration_;      // present when the scenario asks for it
  LaunchPeers launch_;
  McpRelay mcp_;
  std::unique_ptr<ExtensionCatalog> extensions_;      // present when the scenario asks for them

  // Last: they stop and are joined before anything they use goes away.
  std::vector<std::jthread> pacedFloods_;
};

}  // namespace stand_in
