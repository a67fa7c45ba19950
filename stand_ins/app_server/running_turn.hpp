#pragma once
// One turn of a conversation while it runs: after the person's message it goes through its steps (call
// a tool of the application, ask the person's approval, edit the working folder, stream an agent
// message a piece at a time), then completes. A server request holds it until its reply; a paced message
// until the clock reaches its next piece. "turn/interrupt" ends it at once, interrupted, with what it had
// said; "turn/steer" adds the person's message to it. Every call returns the messages it writes.
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "foundation/json/json.hpp"
#include "stand_ins/app_server/scenario.hpp"

namespace stand_in {

using foundation::Json;

// What a turn asks of an MCP server of the launch: a tool call, or that a call it made be cancelled.
struct McpToolOrder {
  enum class Kind { call, cancel };
  Kind kind = Kind::call;
  std::string server;
  std::string callKey;  // the turn's id: a turn makes one call at a time
  std::string threadID;
  std::string callID;
  std::string tool;
  Json arguments;
  friend bool operator==(const McpToolOrder&, const McpToolOrder&) = default;
};

class RunningTurn {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  struct CallTool {
    ConversationToolCall call;  // its answer's texts end the next message
  };
  struct AskApproval {
    FolderListingApproval approval;  // granted: the folder is listed; declined: the reply is replaced
  };
  struct EditFolder {
    FolderEdit edit;
  };
  struct Say {
    std::vector<std::string> deltas;
    std::chrono::milliseconds pace{0};  // before each delta; none: all at once
  };
  using Step = std::variant<CallTool, AskApproval, EditFolder, Say>;

  // `mcpOrders`: where its calls of MCP tools go, for the engine to carry out.
  RunningTurn(std::string threadID, std::string turnID, std::string cwd, Json userMessage, std::deque<Step> steps,
              std::vector<McpToolOrder>& mcpOrders);

  // Goes on until a reply or the clock holds it, or it completes.
  std::vector<Json> advance(TimePoint now);
  // When `advance` has the next piece to stream; none while it waits for a reply, and once completed.
  std::optional<TimePoint> nextDue() const;

  bool awaits(const Json& requestID) const;
  bool awaitsMcpCall() const;
  // The MCP server's answer to its call: the item completes, its texts end the next message.
  std::vector<Json> receiveMcpAnswer(const std::optional<Json>& result, const std::optional<Json>& error,
                                     TimePoint now);
  std::vector<Json> receiveReply(const std::optional<Json>& result, const std::optional<Json>& error, TimePoint now);
  std::vector<Json> interrupt();
  // The person's message sent into the turn: shown at once, acknowledged once the turn has said the rest.
  std::vector<Json> steer(const foundation::JsonArray& input, const std::string* clientID,
                          std::vector<std::string> acknowledgement, TimePoint now);

  // A user message item: its "content" the input as given, its "clientId" the page's id for it, if any.
  static Json userMessage(std::string id, const foundation::JsonArray& input, const std::string* clientID);

  bool completed() const { return status_ != "inProgress"; }
  const std::string& threadID() const { return threadID_; }
  const std::string& turnID() const { return turnID_; }
  // The turn as a thread keeps it: its id, its items so far and its status.
  Json record() const;

 private:
  struct Speaking {
    std::string itemID;
    std::string text;
    std::deque<std::string> remaining;
    std::chrono::milliseconds pace{0};
    TimePoint due;
    std::size_t itemIndex = 0;  // its place in the turn's items
  };
  struct Awaited {
    Json requestID;  // null for a call of an MCP tool, which the application does not answer
    std::variant<CallTool, AskApproval> step;
    bool mcp = false;
  };

  void run(const Step& step, TimePoint now, std::vector<Json>& messages);
  void startSaying(Say say, TimePoint now, std::vector<Json>& messages);
  void finishSaying(std::vector<Json>& messages);
  void listFolderApproved(std::vector<Json>& messages);
  void callMcpTool(const ConversationToolCall& call, std::vector<Json>& messages);
  Json mcpToolCallItem(const ConversationToolCall& call, std::string_view status) const;
  // The "dynamicToolCall" item of a call of the application's tool; null content and success while it runs.
  Json dynamicToolCallItem(const ConversationToolCall& call, std::string_view status, Json contentItems, Json success) const;
  // The application's reply to the call: the item completes with it, and the turn says what followed.
  void receiveToolAnswer(const ConversationToolCall& call, const std::optional<Json>& result,
                         const std::optional<Json>& error, std::vector<Json>& messages);
  // The call's `answer` in words once the tool succeeded, else why it did not.
  void sayAfterTool(const ConversationToolCall& call, bool succeeded, const std::optional<Json>& error);
  // The call's item completes as failed, with `why`.
  void receiveMcpFailure(const ConversationToolCall& call, std::string_view why, std::vector<Json>& messages);
  // The reply the remaining steps give, replaced (and its pace kept), or ended with more deltas.
  void replaceReply(std::vector<std::string> deltas);
  void extendReply(const std::vector<std::string>& deltas);
  void complete(std::string_view status, std::vector<Json>& messages);

  Json threadNotification(std::string_view method, foundation::JsonObject params) const;
  Json itemEvent(std::string_view method, const Json& item) const;

  std::string threadID_;
  std::string turnID_;
  std::string cwd_;
  std::deque<Step> steps_;
  std::vector<Json> items_;
  std::optional<Speaking> speaking_;
  std::optional<Awaited> awaited_;
  std::vector<McpToolOrder>* mcpOrders_;  // never null
  int agentMessageCount_ = 0;
  int steerCount_ = 0;
  std::string status_ = "inProgress";
};

}  // namespace stand_in
