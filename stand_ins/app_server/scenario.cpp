#include "stand_ins/app_server/scenario.hpp"

#include <stdexcept>

#include <limits>
#include <set>
#include <utility>

#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/text/utf8.hpp"
#include "stand_ins/app_server/generated_lines.hpp"

namespace stand_in {
namespace {

// Thrown inside this file only, so the parser reads top-down; parseScenario turns it into a failure.
struct Invalid {
  std::string description;
};

// The members of one JSON object of the scenario, read by name; members never read are errors.
class Members {
 public:
  Members(const Json& value, std::string path) : path_(std::move(path)) {
    object_ = value.ifObject();
    if (object_ == nullptr) fail("must be an object");
  }

  [[noreturn]] void fail(std::string_view what) const { throw Invalid{place(path_) + std::string(what)}; }
  [[noreturn]] void failAt(std::string_view name, std::string_view what) const {
    throw Invalid{place(pathOf(name)) + std::string(what)};
  }

  std::string pathOf(std::string_view name) const {
    return path_.empty() ? std::string(name) : path_ + "." + std::string(name);
  }

  bool has(std::string_view name) const { return object_->find(name) != object_->end(); }

  const Json* any(std::string_view name) {
    read_.insert(std::string(name));
    const auto member = object_->find(name);
    return member == object_->end() ? nullptr : &member->second;
  }

  std::optional<std::string> text(std::string_view name) {
    const Json* value = any(name);
    if (value == nullptr) return std::nullopt;
    if (value->ifString() == nullptr) failAt(name, "must be a string");
    return *value->ifString();
  }

  std::string requiredText(std::string_view name) {
    auto value = text(name);
    if (!value) failAt(name, "is missing");
    return std::move(*value);
  }

  std::string requiredMethod(std::string_view name) {
    auto value = requiredText(name);
    if (value.empty()) failAt(name, "must not be empty");
    return value;
  }

  std::optional<bool> flag(std::string_view name) {
    const Json* value = any(name);
    if (value == nullptr) return std::nullopt;
    if (value->ifBool() == nullptr) failAt(name, "must be true or false");
    return *value->ifBool();
  }

  std::optional<std::uint64_t> count(std::string_view name) {
    const Json* value = any(name);
    if (value == nullptr) return std::nullopt;
    if (const auto* integer = value->ifInteger(); integer != nullptr && *integer >= 0) {
      return static_cast<std::uint64_t>(*integer);
    }
    if (const auto* large = value->ifUnsignedInteger()) return *large;
    failAt(name, "must be a non-negative integer");
  }

  std::optional<int> exitStatus(std::string_view name) {
    const Json* value = any(name);
    if (value == nullptr) return std::nullopt;
    const auto* integer = value->ifInteger();
    if (integer == nullptr || *integer < 0 || *integer > 255) failAt(name, "must be an integer from 0 to 255");
    return static_cast<int>(*integer);
  }

  void rejectUnread() const {
    for (const auto& [name, value] : *object_) {
      if (!read_.contains(name)) failAt(name, "is not a known member here");
    }
  }

 private:
  static std::string place(const std::string& path) { return path.empty() ? "" : path + ": "; }

  const foundation::JsonObject* object_ = nullptr;
  std::string path_;
  std::set<std::string, std::less<>> read_;
};

Answer parseAnswer(Members& members) {
  const Json* result = members.any("result");
  const Json* merge = members.any("merge");
  const Json* error = members.any("error");
  if ((result != nullptr) + (merge != nullptr) + (error != nullptr) > 1) {
    members.fail("takes at most one of \"result\", \"merge\" and \"error\"");
  }
  if (result != nullptr) return {Answer::Kind::result, *result};
  if (merge != nullptr) {
    if (merge->ifObject() == nullptr) members.failAt("merge", "must be an object");
    return {Answer::Kind::merge, *merge};
  }
  if (error != nullptr) return {Answer::Kind::error, *error};
  return {};
}

std::optional<Json> optionalValue(Members& members, std::string_view name) {
  const Json* value = members.any(name);
  return value == nullptr ? std::nullopt : std::optional<Json>(*value);
}

RawAction parseRaw(Members& members) {
  const auto line = members.text("line");
  const auto encoded = members.text("base64");
  if (line.has_value() == encoded.has_value()) members.fail("takes exactly one of \"line\" and \"base64\"");
  RawAction action;
  if (line) {
    action.bytes = *line;
  } else {
    auto decoded = foundation::base64Decode(*encoded);
    if (!decoded) members.failAt("base64", "is not valid base64");
    action.bytes = std::move(*decoded);
  }
  action.newline = members.flag("newline").value_or(true);
  return action;
}

LongLineAction parseLongLine(Members& members) {
  LongLineAction action;
  const auto bytes = members.count("bytes");
  if (!bytes) members.failAt("bytes", "is missing");
  action.byteCount = *bytes;
  action.method = members.text("method");
  if (action.method && action.byteCount < shortestPaddedNotification(*action.method)) {
    members.failAt("bytes", "is too small for a notification with that method (at least " +
                                std::to_string(shortestPaddedNotification(*action.method)) + ")");
  }
  action.newline = members.flag("newline").value_or(true);
  return action;
}

FloodAction parseFlood(Members& members) {
  FloodAction action;
  const auto count = members.count("count");
  if (!count) members.failAt("count", "is missing");
  action.count = *count;
  action.lineBytes = members.count("bytes").value_or(action.lineBytes);
  if (auto method = members.text("method")) {
    if (method->empty()) members.failAt("method", "must not be empty");
    action.method = std::move(*method);
  }
  action.threadID = members.text("threadId");
  action.perSecond = members.count("perSecond");
  if (action.perSecond == 0u) members.failAt("perSecond", "must be at least 1");
  return action;
}

StandardErrorAction parseStandardError(Members& members) {
  const auto text = members.text("text");
  const auto bytes = members.count("bytes");
  if (text.has_value() == bytes.has_value()) members.fail("takes exactly one of \"text\" and \"bytes\"");
  if (text) return {*text};
  return {std::string(static_cast<std::size_t>(*bytes), 'e') + "\n"};
}

std::vector<std::string> parseDeltas(Members& members, std::string_view name) {
  const Json* deltas = members.any(name);
  const auto* entries = deltas ? deltas->ifArray() : nullptr;
  if (entries == nullptr || entries->empty()) members.failAt(name, "must be a non-empty array of strings");
  std::vector<std::string> texts;
  for (const Json& entry : *entries) {
    if (entry.ifString() == nullptr) members.failAt(name, "must be a non-empty array of strings");
    texts.push_back(*entry.ifString());
  }
  return texts;
}

StreamReplyAction parseStreamReply(Members& members) { return StreamReplyAction{parseDeltas(members, "deltas")}; }

// An array of lines read as one text, each line ended by a line feed but the last.
std::string parseLines(Members& members, std::string_view name) {
  std::string text;
  for (const std::string& line : parseDeltas(members, name)) text += (text.empty() ? "" : "\n") + line;
  return text;
}

ConversationToolCall parseConversationToolCall(const Json& value, std::string path) {
  Members members(value, std::move(path));
  ConversationToolCall call;
  call.toolNamespace = members.text("namespace");
  call.mcpServer = members.text("mcpServer");
  if (call.toolNamespace && call.mcpServer) members.fail("takes at most one of \"namespace\" and \"mcpServer\"");
  call.tool = members.requiredText("tool");
  const Json* arguments = members.any("arguments");
  if (arguments == nullptr) members.failAt("arguments", "is required");
  call.arguments = *arguments;
  if (members.has("reply")) call.reply = parseDeltas(members, "reply");
  if (members.has("answer")) call.answer = parseLines(members, "answer");
  members.rejectUnread();
  return call;
}

// Longer pauses between two words would read as a runtime that hangs.
constexpr std::uint64_t kLongestPaceMilliseconds = 10'000;

std::vector<std::string> parseLineList(Members& members, std::string_view name) {
  return members.has(name) ? parseDeltas(members, name) : std::vector<std::string>{};
}

FolderEdit parseFolderEdit(const Json& value, std::string path) {
  Members members(value, std::move(path));
  FolderEdit edit;
  edit.fileName = members.requiredText("file");
  if (edit.fileName.empty() || edit.fileName == "." || edit.fileName == ".." || edit.fileName.find('/') != std::string::npos ||
      edit.fileName.find('\0') != std::string::npos || foundation::text::lowercased(edit.fileName) == ".git") {
    members.failAt("file", "must be the name of a file in the working folder itself");
  }
  edit.createdLines = parseLineList(members, "created");
  edit.appendedLines = parseDeltas(members, "appended");
  edit.replyOutsideGit = parseLines(members, "outsideGit");
  members.rejectUnread();
  return edit;
}

FolderListingApproval parseFolderListingApproval(const Json& value, std::string path) {
  Members members(value, std::move(path));
  FolderListingApproval approval{members.requiredText("reason"), parseLines(members, "declined")};
  members.rejectUnread();
  return approval;
}

ConversationReply parseConversationReply(const Json& value, std::string path) {
  Members members(value, std::move(path));
  ConversationReply reply;
  for (std::string word : parseDeltas(members, "words")) {
    if (word.empty()) members.failAt("words", "must not hold an empty word");
    reply.words.push_back(foundation::text::lowercased(word));
  }
  reply.text = parseLines(members, "text");
  const std::uint64_t pace = members.count("pace").value_or(0);
  if (pace > kLongestPaceMilliseconds) members.failAt("pace", "must be at most " + std::to_string(kLongestPaceMilliseconds) + " milliseconds");
  reply.pace = std::chrono::milliseconds(pace);
  if (const Json* approval = members.any("approval")) reply.approval = parseFolderListingApproval(*approval, members.pathOf("approval"));
  if (const Json* edit = members.any("edit")) reply.edit = parseFolderEdit(*edit, members.pathOf("edit"));
  if (const Json* toolCall = members.any("toolCall")) {
    reply.toolCall = parseConversationToolCall(*toolCall, members.pathOf("toolCall"));
    // The entry's own text is what comes before the tool's answer.
    if (reply.toolCall->reply) members.failAt("toolCall", "takes no \"reply\": the entry's \"text\" comes before the tool's answer");
  }
  members.rejectUnread();
  return reply;
}

ConversationsBehaviour parseConversations(const Json& value) {
  Members members(value, "conversations");
  ConversationsBehaviour conversations{parseDeltas(members, "reply"), std::nullopt, {}, {}};
  if (const Json* replies = members.any("replies")) {
    const auto* entries = replies->ifArray();
    if (entries == nullptr) members.failAt("replies", "must be an array of replies");
    for (std::size_t index = 0; index < entries->size(); ++index) {
      conversations.replies.push_back(
          parseConversationReply((*entries)[index], members.pathOf("replies") + "." + std::to_string(index)));
    }
  }
  if (members.has("toolCall") && members.has("toolCalls")) members.fail("takes at most one of \"toolCall\" and \"toolCalls\"");
  if (const Json* toolCall = members.any("toolCall")) {
    conversations.toolCall = parseConversationToolCall(*toolCall, members.pathOf("toolCall"));
  }
  if (const Json* toolCalls = members.any("toolCalls")) {
    const auto* entries = toolCalls->ifArray();
    if (entries == nullptr || entries->empty()) members.failAt("toolCalls", "must be a non-empty array of tool calls");
    for (std::size_t index = 0; index < entries->size(); ++index) {
      conversations.toolCalls.push_back(
          parseConversationToolCall((*entries)[index], members.pathOf("toolCalls") + "." + std::to_string(index)));
    }
  }
  members.rejectUnread();
  return conversations;
}

const Json& objectMember(Members& members, std::string_view name) {
  const Json* value = members.any(name);
  if (value->ifObject() == nullptr) members.failAt(name, "must be an object");
  return *value;
}

LayeredConfigBehaviour parseConfiguration(const Json& value) {
  Members members(value, "configuration");
  LayeredConfigBehaviour configuration;
  if (members.has("user")) configuration.user = objectMember(members, "user");
  if (members.has("system")) configuration.system = objectMember(members, "system");
  if (members.has("overrides")) configuration.overrides = objectMember(members, "overrides");
  configuration.userLayer = members.flag("userLayer").value_or(true);
  if (const Json* keyPaths = members.any("unappliedKeyPaths")) {
    const auto* entries = keyPaths->ifArray();
    if (entries == nullptr) members.failAt("unappliedKeyPaths", "must be an array of key paths");
    for (const Json& entry : *entries) {
      if (entry.ifString() == nullptr || entry.ifString()->empty()) members.failAt("unappliedKeyPaths", "must hold non-empty texts");
      configuration.unappliedKeyPaths.push_back(*entry.ifString());
    }
  }
  members.rejectUnread();
  return configuration;
}

bool answersRequest(const Action& action) {
  return std::holds_alternative<RespondAction>(action) || std::holds_alternative<HoldAction>(action) ||
         std::holds_alternative<DropAction>(action) || std::holds_alternative<StreamReplyAction>(action);
}

Action parseAction(const Json& value, const std::string& path) {
  Members members(value, path);
  const std::string op = members.requiredText("op");
  Action action = [&]() -> Action {
    if (op == "notify") return NotifyAction{members.requiredMethod("method"), optionalValue(members, "params")};
    if (op == "request") {
      const Json* id = members.any("id");
      if (id == nullptr) members.failAt("id", "is missing");
      return ServerRequestAction{*id, members.requiredMethod("method"), optionalValue(members, "params")};
    }
    if (op == "respond") return RespondAction{parseAnswer(members)};
    if (op == "hold") return HoldAction{members.text("label").value_or("")};
    if (op == "release") {
      auto label = members.text("label");
      auto answer = parseAnswer(members);
      const bool current = members.flag("current").value_or(false);
      if (current && answer.kind != Answer::Kind::defaultAnswer) members.fail("takes \"current\" or an answer, not both");
      return ReleaseAction{std::move(label), std::move(answer), current};
    }
    if (op == "drop") return DropAction{};
    if (op == "raw") return parseRaw(members);
    if (op == "longLine") return parseLongLine(members);
    if (op == "flood") return parseFlood(members);
    if (op == "stderr") return parseStandardError(members);
    if (op == "streamReply") return parseStreamReply(members);
    if (op == "closeOutput") return CloseOutputAction{};
    if (op == "ignoreSigterm") return IgnoreSigtermAction{};
    if (op == "stopReading") return StopReadingAction{};
    if (op == "exit") return ExitAction{members.exitStatus("status").value_or(0)};
    if (op == "hang") return HangAction{};
    members.failAt("op", "unknown op \"" + op + "\"");
  }();
  members.rejectUnread();
  return action;
}

Trigger parseTrigger(Members& members) {
  const std::string on = members.requiredText("on");
  if (on == "start") return Trigger::start;
  if (on == "request") return Trigger::request;
  if (on == "notification") return Trigger::notification;
  if (on == "reply") return Trigger::reply;
  if (on == "inputClosed") return Trigger::inputClosed;
  members.failAt("on", "unknown trigger \"" + on + "\"");
}

Rule parseRule(const Json& value, const std::string& path) {
  Members members(value, path);
  Rule rule;
  rule.on = parseTrigger(members);
  const bool hasMethodFilter = rule.on == Trigger::request || rule.on == Trigger::notification;
  if (members.has("method")) {
    if (!hasMethodFilter) members.failAt("method", "filters only request and notification rules");
    rule.method = members.requiredMethod("method");
  }
  if (members.has("id")) {
    if (rule.on != Trigger::reply) members.failAt("id", "filters only reply rules");
    rule.id = optionalValue(members, "id");
  }
  rule.times = members.count("times");
  const Json* actions = members.any("do");
  if (actions == nullptr) members.failAt("do", "is missing");
  if (actions->ifArray() == nullptr) members.failAt("do", "must be an array of actions");
  int answering = 0;
  for (std::size_t index = 0; index < actions->ifArray()->size(); ++index) {
    const std::string actionPath = members.pathOf("do") + "." + std::to_string(index);
    rule.actions.push_back(parseAction((*actions->ifArray())[index], actionPath));
    if (!answersRequest(rule.actions.back())) continue;
    if (rule.on != Trigger::request) throw Invalid{actionPath + ": only a request rule can respond, hold or drop"};
    if (++answering > 1) throw Invalid{actionPath + ": a request is answered once: one respond, hold or drop"};
  }
  members.rejectUnread();
  return rule;
}

VersionAnswer parseVersion(const Json& value) {
  Members members(value, "version");
  VersionAnswer version;
  version.output = members.text("output").value_or(version.output);
  version.standardError = members.text("stderr").value_or("");
  version.status = members.exitStatus("status").value_or(0);
  version.hang = members.flag("hang").value_or(false);
  members.rejectUnread();
  return version;
}

Scenario parseDocument(const Json& document) {
  Members members(document, "");
  Scenario scenario;
  scenario.requireHandshake = members.flag("requireHandshake").value_or(true);
  if (const Json* version = members.any("version")) scenario.version = parseVersion(*version);
  if (const Json* conversations = members.any("conversations")) scenario.conversations = parseConversations(*conversations);
  if (const Json* configuration = members.any("configuration")) scenario.configuration = parseConfiguration(*configuration);
  if (const Json* extensions = members.any("extensions")) {
    try {
      scenario.extensions = parseExtensionCatalogBehaviour(*extensions);
    } catch (const std::invalid_argument& invalid) {
      throw Invalid{invalid.what()};
    }
  }
  if (const Json* rules = members.any("rules")) {
    if (rules->ifArray() == nullptr) members.failAt("rules", "must be an array of rules");
    for (std::size_t index = 0; index < rules->ifArray()->size(); ++index) {
      scenario.rules.push_back(parseRule((*rules->ifArray())[index], "rules." + std::to_string(index)));
    }
  }
  members.rejectUnread();
  return scenario;
}

}  // namespace

bool Rule::disposesOfRequest() const {
  for (const auto& action : actions) {
    if (answersRequest(action)) return true;
  }
  return false;
}

std::expected<Scenario, ScenarioFailure> parseScenario(const Json& document) {
  try {
    return parseDocument(document);
  } catch (Invalid& invalid) {
    return std::unexpected(ScenarioFailure{std::move(invalid.description)});
  }
}

std::expected<Scenario, ScenarioFailure> parseScenarioText(std::string_view text) {
  auto document = foundation::readJson(text, {.maximumDepth = 256});
  if (!document) {
    return std::unexpected(ScenarioFailure{"not valid JSON: " + std::string(foundation::describe(document.error()))});
  }
  return parseScenario(*document);
}

}  // namespace stand_in
