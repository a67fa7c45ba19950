#pragma once
// The script a test gives the stand-in: what it answers to --version, and rules that say what it does
// on cue. README.md describes the JSON form; this is its parsed shape.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/json/json.hpp"
#include "stand_ins/app_server/extension_catalog_behaviour.hpp"
#include "stand_ins/app_server/layered_config_behaviour.hpp"

namespace stand_in {

using foundation::Json;

// How a request is answered: its default answer, a given result, the default result with members
// replaced, or an error object written as given.
struct Answer {
  enum class Kind { defaultAnswer, result, merge, error };
  Kind kind = Kind::defaultAnswer;
  Json value;
  friend bool operator==(const Answer&, const Answer&) = default;
};

struct NotifyAction {
  std::string method;
  std::optional<Json> params;
  friend bool operator==(const NotifyAction&, const NotifyAction&) = default;
};

struct ServerRequestAction {
  Json id;  // written as given, so a test can send malformed ids too
  std::string method;
  std::optional<Json> params;
  friend bool operator==(const ServerRequestAction&, const ServerRequestAction&) = default;
};

struct RespondAction {
  Answer answer;
  friend bool operator==(const RespondAction&, const RespondAction&) = default;
};

struct HoldAction {
  std::string label;
  friend bool operator==(const HoldAction&, const HoldAction&) = default;
};

struct ReleaseAction {
  std::optional<std::string> label;  // absent: every held request
  Answer answer;
  // With no answer of its own: the answer the stand-in gives such a request now, from what it keeps.
  bool current = false;
  friend bool operator==(const ReleaseAction&, const ReleaseAction&) = default;
};

struct DropAction {
  friend bool operator==(const DropAction&, const DropAction&) = default;
};

struct RawAction {
  std::string bytes;
  bool newline = true;
  friend bool operator==(const RawAction&, const RawAction&) = default;
};

struct LongLineAction {
  std::uint64_t byteCount = 0;
  std::optional<std::string> method;  // present: a valid notification of exactly byteCount bytes
  bool newline = true;
  friend bool operator==(const LongLineAction&, const LongLineAction&) = default;
};

struct FloodAction {
  std::uint64_t count = 0;
  std::uint64_t lineBytes = 300;
  std::string method = "stand-in/flood";
  std::optional<std::string> threadID;  // present: every notification names this thread
  // Present: written at this many lines per second by a writer of its own, beside the rules' output,
  // until the count is reached or the program ends.
  std::optional<std::uint64_t> perSecond;
  friend bool operator==(const FloodAction&, const FloodAction&) = default;
};

struct StandardErrorAction {
  std::string text;
  friend bool operator==(const StandardErrorAction&, const StandardErrorAction&) = default;
};

struct CloseOutputAction {
  friend bool operator==(const CloseOutputAction&, const CloseOutputAction&) = default;
};

struct IgnoreSigtermAction {
  friend bool operator==(const IgnoreSigtermAction&, const IgnoreSigtermAction&) = default;
};

struct StopReadingAction {
  friend bool operator==(const StopReadingAction&, const StopReadingAction&) = default;
};

struct ExitAction {
  int status = 0;
  friend bool operator==(const ExitAction&, const ExitAction&) = default;
};

// Answers a "turn/start" request as a runtime does with a short reply: the turn's start, one agent
// message delta per entry, then its completion, all for the request's "threadId".
struct StreamReplyAction {
  std::vector<std::string> deltas;
  friend bool operator==(const StreamReplyAction&, const StreamReplyAction&) = default;
};

struct HangAction {
  friend bool operator==(const HangAction&, const HangAction&) = default;
};

using Action = std::variant<NotifyAction, ServerRequestAction, RespondAction, HoldAction, ReleaseAction,
                            DropAction, RawAction, LongLineAction, FloodAction, StandardErrorAction,
                            CloseOutputAction, IgnoreSigtermAction, StopReadingAction, ExitAction, HangAction,
                            StreamReplyAction>;

enum class Trigger { start, request, notification, reply, inputClosed };

struct Rule {
  Trigger on = Trigger::start;
  std::optional<std::string> method;      // request and notification rules
  std::optional<Json> id;                 // reply rules
  std::optional<std::uint64_t> times;     // absent: unlimited
  std::vector<Action> actions;

  // True when an action answers, holds or drops the triggering request itself.
  bool disposesOfRequest() const;
  friend bool operator==(const Rule&, const Rule&) = default;
};

struct VersionAnswer {
  std::string output = "vaded-app-server 0.156.0\n";
  std::string standardError;
  int status = 0;
  bool hang = false;
  friend bool operator==(const VersionAnswer&, const VersionAnswer&) = default;
};

// A tool the runtime calls in a turn of a conversation before it replies: a dynamic tool of the
// application, or with `mcpServer` a tool of that MCP server of the launch.
struct ConversationToolCall {
  std::optional<std::string> toolNamespace;
  std::string tool;
  Json arguments;
  // Present: the deltas that come before the tool's answer in this turn, in place of the conversation's.
  std::optional<std::vector<std::string>> reply;
  std::optional<std::string> mcpServer;
  // Present: the turn says its reply before the call, and this once the tool succeeded, as a runtime's
  // model answers in words; the tool's texts stay in its item. Absent: they follow the reply.
  std::optional<std::string> answer = {};
  friend bool operator==(const ConversationToolCall&, const ConversationToolCall&) = default;
};

// Lines a turn adds to a file of its working folder, when that folder is in a git working tree.
struct FolderEdit {
  std::string fileName;                    // a name in the working folder itself
  std::vector<std::string> createdLines;   // written first when the file does not exist yet
  std::vector<std::string> appendedLines;  // added by every edit
  std::string replyOutsideGit;             // the reply in its place outside a git working tree; "{folder}" names the folder
  friend bool operator==(const FolderEdit&, const FolderEdit&) = default;
};

// The person's approval a turn asks for before it lists its working folder ("ls -A").
struct FolderListingApproval {
  std::string reason;
  std::string replyDeclined;  // the reply in place of the entry's when the person declines
  friend bool operator==(const FolderListingApproval&, const FolderListingApproval&) = default;
};

// What a turn does when the person's message holds a word that begins with one of `words`: ask the
// approval, make the edit, call the tool, then stream `text` a word at a time, `pace` between two words
// (and the tool's answer after it).
struct ConversationReply {
  std::vector<std::string> words;  // lower case
  std::string text;
  std::chrono::milliseconds pace{0};
  std::optional<FolderListingApproval> approval;
  std::optional<FolderEdit> edit;
  std::optional<ConversationToolCall> toolCall;  // without a `reply` of its own: `text` comes before its answer
  friend bool operator==(const ConversationReply&, const ConversationReply&) = default;
};

// Present: the stand-in holds conversations (threads it made, listed, resumed, each turn answered with
// `reply`'s deltas, followed by the texts of the tool's answer when the turn calls one) for the requests
// no rule answers itself. Every turn calls `toolCall`; or the n-th turn of a thread calls the n-th of
// `toolCalls`, and the turns after the last call none (at most one of the two is given). A turn that
// calls none of these answers with the first of `replies` its message names, else with `reply`.
struct ConversationsBehaviour {
  std::vector<std::string> reply;
  std::optional<ConversationToolCall> toolCall;
  std::vector<ConversationToolCall> toolCalls;
  std::vector<ConversationReply> replies;
  friend bool operator==(const ConversationsBehaviour&, const ConversationsBehaviour&) = default;
};

struct Scenario {
  bool requireHandshake = true;
  VersionAnswer version;
  std::vector<Rule> rules;
  std::optional<ConversationsBehaviour> conversations;
  std::optional<LayeredConfigBehaviour> configuration;
  std::optional<ExtensionCatalogBehaviour> extensions;
  friend bool operator==(const Scenario&, const Scenario&) = default;
};

struct ScenarioFailure {
  std::string description;  // names the place in the file, e.g. "rules.1.do.0: unknown op \"notfy\""
  friend bool operator==(const ScenarioFailure&, const ScenarioFailure&) = default;
};

std::expected<Scenario, ScenarioFailure> parseScenario(const Json& document);
std::expected<Scenario, ScenarioFailure> parseScenarioText(std::string_view text);

}  // namespace stand_in
