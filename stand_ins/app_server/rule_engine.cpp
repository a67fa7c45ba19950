#include "stand_ins/app_server/rule_engine.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "foundation/json/json_text.hpp"
#include "stand_ins/app_server/generated_lines.hpp"
#include "stand_ins/app_server/stop_hook_run.hpp"

namespace stand_in {
namespace {

constexpr std::int64_t notInitializedCode = -32002;

Json errorObject(std::int64_t code, std::string_view message) {
  return foundation::JsonObject{{"code", Json(code)}, {"message", Json(message)}};
}

Json messageObject(std::initializer_list<std::pair<const char*, std::optional<Json>>> members) {
  foundation::JsonObject object;
  for (const auto& [name, value] : members) {
    if (value) object.emplace(name, *value);
  }
  return object;
}

std::string describeID(const Json& id) {
  auto text = foundation::writeJson(id);
  return text ? *text : "(unwritable id)";
}

}  // namespace

RuleEngine::RuleEngine(Scenario scenario, std::string vadedHome, PeerOutput& output,
                       std::optional<std::filesystem::path> directory, LaunchPeers launch)
    : scenario_(std::move(scenario)),
      firings_(scenario_.rules.size(), 0),
      vadedHome_(std::move(vadedHome)),
      output_(output),
      launch_(std::move(launch)),
      mcp_(launch_.mcpServers, [this](std::string_view problem) { output_.note(problem); },
           launch_.startMcpServerAgain) {
  if (scenario_.configuration) {
    const std::filesystem::path home = vadedHome_.empty() ? directory.value_or("/") : std::filesystem::path(vadedHome_);
    configuration_ = std::make_unique<LayeredConfig>(
        *scenario_.configuration, (home / "config.toml").lexically_normal().string(),
        directory ? std::optional(*directory / kStoredUserConfigFileName) : std::nullopt,
        [this](std::string_view problem) { output_.note(problem); });
  }
  if (scenario_.extensions) {
    extensions_ = std::make_unique<ExtensionCatalog>(*scenario_.extensions, configuration_.get());
  }
  if (!scenario_.conversations) return;
  if (!directory) {
    conversations_ = std::make_unique<ConversationStore>(*scenario_.conversations);
    return;
  }
  // A person's history is at stake: what goes wrong with its file is told on standard error too.
  conversations_ = std::make_unique<ConversationStore>(
      *scenario_.conversations, *directory / kStoredConversationsFileName, [this](std::string_view problem) {
        output_.note(problem);
        output_.writeStandardError("vaded-app-server (stand-in): " + std::string(problem) + "\n");
      });
}

Continuation RuleEngine::start() {
  mcp_.begin();
  if (Rule* rule = firstMatchingRule(Trigger::start, nullptr, nullptr)) return run(*rule, nullptr);
  return {};
}

Continuation RuleEngine::receiveLine(std::string_view line) {
  ++receivedLineCount_;
  auto message = classifyInboundLine(line);
  if (!message) {
    output_.note("ignored line " + std::to_string(receivedLineCount_) + ": " + message.error().reason);
    return {};
  }
  if (auto* request = std::get_if<InboundRequest>(&*message)) return handleRequest(std::move(*request));
  if (auto* notification = std::get_if<InboundNotification>(&*message)) return handleNotification(*notification);
  return handleReply(std::get<InboundReply>(*message));
}

Continuation RuleEngine::inputClosed() {
  if (Rule* rule = firstMatchingRule(Trigger::inputClosed, nullptr, nullptr)) {
    const Continuation next = run(*rule, nullptr);
    if (next.kind != Continuation::Kind::keepRunning) return next;
  }
  return {Continuation::Kind::exit, 0};
}

Continuation RuleEngine::handleRequest(InboundRequest request) {
  const ReceivedRequest received = withDefaults(std::move(request));
  if (received.method == "initialize" && handshake_ == Handshake::awaitingInitialize) {
    handshake_ = Handshake::awaitingInitialized;
  }
  Rule* rule = firstMatchingRule(Trigger::request, &received.method, nullptr);
  if (rule == nullptr || !rule->disposesOfRequest()) answerByDefault(received);
  return rule == nullptr ? Continuation{} : run(*rule, &received);
}

Continuation RuleEngine::handleNotification(const InboundNotification& notification) {
  if (notification.method == "initialized") {
    if (handshake_ == Handshake::awaitingInitialized) {
      handshake_ = Handshake::ready;
    } else {
      output_.note("\"initialized\" arrived while no initialize exchange was open");
    }
  }
  Rule* rule = firstMatchingRule(Trigger::notification, &notification.method, nullptr);
  return rule == nullptr ? Continuation{} : run(*rule, nullptr);
}

Continuation RuleEngine::handleReply(const InboundReply& reply) {
  (void)mcp_.answerForm(reply.id, reply.result, reply.error);
  const auto pending = std::find(unansweredServerRequests_.begin(), unansweredServerRequests_.end(), reply.id);
  if (pending == unansweredServerRequests_.end()) {
    output_.note("reply to unknown server request id " + describeID(reply.id));
  } else {
    unansweredServerRequests_.erase(pending);
  }
  if (conversations_ && conversations_->awaitsReply(reply.id)) {
    writeConversationMessages(conversations_->receiveReply(reply.id, reply.result, reply.error));
  }
  Rule* rule = firstMatchingRule(Trigger::reply, nullptr, &reply.id);
  return rule == nullptr ? Continuation{} : run(*rule, nullptr);
}

RuleEngine::ReceivedRequest RuleEngine::withDefaults(InboundRequest request) const {
  ReceivedRequest received{std::move(request.id), std::move(request.method), Json(), std::nullopt};
  if (received.method == "initialize") {
    received.defaultResult = handshakeResult();
    if (scenario_.requireHandshake && handshake_ != Handshake::awaitingInitialize) {
      received.defaultError = errorObject(notInitializedCode, "Already initialized");
    }
  } else {
    received.defaultResult = messageObject({{"method", Json(received.method)}, {"params", std::move(request.params)}});
    if (scenario_.requireHandshake && handshake_ != Handshake::ready) {
      received.defaultError = errorObject(notInitializedCode, "Not initialized");
    }
  }
  return received;
}

Json RuleEngine::handshakeResult() const {
  return foundation::JsonObject{{"platformFamily", Json("unix")},
                                {"platformOs", Json("macos")},
                                {"userAgent", Json(standInUserAgent)},
                                {"vadedHome", Json(vadedHome_)}};
}

Rule* RuleEngine::firstMatchingRule(Trigger trigger, const std::string* method, const Json* id) {
  for (std::size_t index = 0; index < scenario_.rules.size(); ++index) {
    Rule& rule = scenario_.rules[index];
    if (rule.on != trigger) continue;
    if (rule.times && firings_[index] >= *rule.times) continue;
    if (rule.method && (method == nullptr || *rule.method != *method)) continue;
    if (rule.id && (id == nullptr || *rule.id != *id)) continue;
    ++firings_[index];
    return &rule;
  }
  return nullptr;
}

Continuation RuleEngine::run(const Rule& rule, const ReceivedRequest* trigger) {
  for (const Action& action : rule.actions) {
    const Continuation next = perform(action, trigger);
    if (next.kind != Continuation::Kind::keepRunning) return next;
  }
  return {};
}

Continuation RuleEngine::perform(const Action& action, const ReceivedRequest* trigger) {
  // The parser allows respond, hold and drop only in request rules, so `trigger` is set for them.
  if (const auto* notify = std::get_if<NotifyAction>(&action)) {
    writeMessage(messageObject({{"method", Json(notify->method)}, {"params", notify->params}}));
    if (extensions_) extensions_->notified(notify->method, notify->params ? *notify->params : Json());
  } else if (const auto* request = std::get_if<ServerRequestAction>(&action)) {
    unansweredServerRequests_.push_back(request->id);
    writeMessage(messageObject({{"id", request->id}, {"method", Json(request->method)}, {"params", request->params}}));
  } else if (const auto* respond = std::get_if<RespondAction>(&action)) {
    answer(*trigger, respond->answer);
  } else if (const auto* hold = std::get_if<HoldAction>(&action)) {
    held_.push_back({hold->label, *trigger});
  } else if (const auto* releaseAction = std::get_if<ReleaseAction>(&action)) {
    release(*releaseAction);
  } else if (const auto* raw = std::get_if<RawAction>(&action)) {
    output_.writeStandardOutput(raw->bytes);
    if (raw->newline) output_.writeStandardOutput("\n");
  } else if (const auto* longLine = std::get_if<LongLineAction>(&action)) {
    writeLongLine(*longLine, [this](std::string_view bytes) { output_.writeStandardOutput(bytes); });
  } else if (const auto* flood = std::get_if<FloodAction>(&action)) {
    if (flood->perSecond) {
      startPacedFlood(*flood);
      return {};
    }
    for (std::uint64_t sequence = 0; sequence < flood->count; ++sequence) {
      output_.writeStandardOutput(floodLine(flood->method, sequence, flood->lineBytes, flood->threadID));
    }
  } else if (const auto* standardError = std::get_if<StandardErrorAction>(&action)) {
    output_.writeStandardError(standardError->text);
  } else if (std::holds_alternative<CloseOutputAction>(action)) {
    output_.closeStandardOutput();
  } else if (std::holds_alternative<IgnoreSigtermAction>(action)) {
    output_.ignoreTerminationSignal();
  } else if (std::holds_alternative<StopReadingAction>(action)) {
    output_.stopReadingInput();
  } else if (const auto* exit = std::get_if<ExitAction>(&action)) {
    return {Continuation::Kind::exit, exit->status};
  } else if (std::holds_alternative<HangAction>(action)) {
    return {Continuation::Kind::hang, 0};
  } else if (const auto* reply = std::get_if<StreamReplyAction>(&action)) {
    streamReply(*trigger, *reply);
  }
  // DropAction: the request stays unanswered.
  return {};
}

void RuleEngine::streamReply(const ReceivedRequest& request, const StreamReplyAction& reply) {
  const Json* params = request.defaultResult.find("params");
  const std::string* thread = params ? params->findString("threadId") : nullptr;
  const Json threadID = thread ? Json(*thread) : Json();
  const Json turnID("stand-in-turn-" + std::to_string(++streamedTurnCount_));
  const auto turn = [&](std::string_view status) {
    return Json(foundation::JsonObject{{"id", turnID}, {"status", Json(status)}});
  };
  writeMessage(messageObject({{"id", request.id}, {"result", Json(foundation::JsonObject{{"turn", turn("inProgress")}})}}));
  writeMessage(messageObject(
      {{"method", Json("turn/started")}, {"params", Json(foundation::JsonObject{{"threadId", threadID}, {"turn", turn("inProgress")}})}}));
  for (const auto& delta : reply.deltas) {
    writeMessage(messageObject({{"method", Json("item/agentMessage/delta")},
                                {"params", Json(foundation::JsonObject{
                                               {"delta", Json(delta)}, {"threadId", threadID}, {"turnId", turnID}})}}));
  }
  writeMessage(messageObject(
      {{"method", Json("turn/completed")}, {"params", Json(foundation::JsonObject{{"threadId", threadID}, {"turn", turn("completed")}})}}));
}

void RuleEngine::answer(const ReceivedRequest& request, const Answer& answer) {
  switch (answer.kind) {
    case Answer::Kind::defaultAnswer:
      if (request.defaultError) {
        writeMessage(messageObject({{"error", request.defaultError}, {"id", request.id}}));
      } else {
        writeMessage(messageObject({{"id", request.id}, {"result", request.defaultResult}}));
      }
      return;
    case Answer::Kind::result:
      writeMessage(messageObject({{"id", request.id}, {"result", answer.value}}));
      return;
    case Answer::Kind::merge: {
      Json result = request.defaultResult;
      for (const auto& [name, value] : *answer.value.ifObject()) (*result.ifObject())[name] = value;
      writeMessage(messageObject({{"id", request.id}, {"result", std::move(result)}}));
      return;
    }
    case Answer::Kind::error:
      writeMessage(messageObject({{"error", answer.value}, {"id", request.id}}));
      return;
  }
}

void RuleEngine::answerByDefault(const ReceivedRequest& request) {
  // The reload starts again each MCP server of the launch that is not running; its start-up is told first.
  if (!request.defaultError && request.method == "config/mcpServer/reload") writeMcpSaid(mcp_.startStoppedAgain());
  if (extensions_ && !request.defaultError && ExtensionCatalog::answers(request.method)) {
    const Json* params = request.defaultResult.find("params");
    for (const Json& message : extensions_->answer(request.id, request.method, params ? *params : Json())) writeMessage(message);
    return;
  }
  if (configuration_ && !request.defaultError && request.method == "hooks/list") {
    const Json* params = request.defaultResult.find("params");
    const Json* user = configuration_->shownUserLayer();
    answer(request, Answer{Answer::Kind::result, listedHooks(launch_.stopHooks, user != nullptr ? *user : Json(),
                                                             params ? *params : Json())});
    return;
  }
  if (configuration_ && !request.defaultError && LayeredConfig::answers(request.method)) {
    const Json* params = request.defaultResult.find("params");
    writeMessage(configuration_->answer(request.id, request.method, params ? *params : Json()));
    return;
  }
  if (!conversations_ || request.defaultError || !ConversationStore::answers(request.method)) {
    answer(request, Answer{});
    return;
  }
  const Json* params = request.defaultResult.find("params");
  writeConversationMessages(conversations_->answer(request.id, request.method, params ? *params : Json()));
}

void RuleEngine::writeConversationMessages(const std::vector<Json>& messages) {
  // Cancellations first: an interrupted call's forms are withdrawn before its turn is told completed.
  McpRelay::Said said = conversations_ ? mcp_.carryOut(conversations_->takeMcpOrders()) : McpRelay::Said{};
  for (const Json& message : said.messages) writeAwaitingReply(message);
  said.messages.clear();
  for (const Json& message : messages) {
    if (const std::string* method = message.findString("method"); method && *method == "turn/completed") {
      runStopHooks(message);
    }
    writeAwaitingReply(message);
  }
  writeMcpSaid(std::move(said));
}

void RuleEngine::writeAwaitingReply(const Json& message) {
  if (message.find("method") != nullptr) {
    if (const Json* id = message.find("id")) unansweredServerRequests_.push_back(*id);
  }
  writeMessage(message);
}

void RuleEngine::writeMcpSaid(McpRelay::Said said) {
  for (const Json& message : said.messages) writeAwaitingReply(message);
  for (const McpClient::ToolAnswer& answer : said.answers) {
    // The log keeps what the tool answered: the turn's item carries it to the application only.
    const auto answered = foundation::writeJson(answer.result ? *answer.result : answer.error.value_or(Json()));
    output_.note("MCP tool answer for " + answer.callKey + ": " + answered.value_or("(not writable)"));
    if (conversations_) {
      writeConversationMessages(conversations_->receiveMcpAnswer(answer.callKey, answer.result, answer.error));
    }
  }
}

Continuation RuleEngine::receiveMcpLine(const std::string& server, std::string_view line) {
  writeMcpSaid(mcp_.receive(server, line));
  return {};
}

Continuation RuleEngine::mcpServerOutputEnded(const std::string& server) {
  writeMcpSaid(mcp_.outputEnded(server));
  return {};
}

void RuleEngine::runStopHooks(const Json& turnCompleted) {
  const Json* params = turnCompleted.find("params");
  const std::string* threadID = params != nullptr ? params->findString("threadId") : nullptr;
  const Json* turn = params != nullptr ? params->find("turn") : nullptr;
  const std::string* turnID = turn != nullptr ? turn->findString("id") : nullptr;
  if (threadID == nullptr || turnID == nullptr) return;
  const Json* user = configuration_ ? configuration_->shownUserLayer() : nullptr;
  for (std::size_t index = 0; index < launch_.stopHooks.size(); ++index) {
    const SessionStopHook& hook = launch_.stopHooks[index];
    const std::string trust = stopHookTrustStatus(launch_.stopHooks, index, user != nullptr ? *user : Json());
    // As a runtime does, a hook the person has not trusted (or that changed since) is not run.
    if (trust != "trusted" || hook.async) {
      output_.note("Stop hook " + std::to_string(index) + " not run after " + *turnID + ": " +
                   (hook.async ? "asynchronous" : trust));
      continue;
    }
    std::error_code unknown;
    const std::string input = stopHookInput(*threadID, *turnID, std::filesystem::current_path(unknown).string());
    output_.note("Stop hook " + std::to_string(index) + " after " + *turnID + ": " +
                 runStopHook(hook, input, launch_.environment));
  }
}

std::optional<std::chrono::steady_clock::time_point> RuleEngine::nextDue() const {
  const auto turns = conversations_ ? conversations_->nextDue() : std::nullopt;
  const auto servers = mcp_.nextDue();
  if (!turns || !servers) return turns ? turns : servers;
  return std::min(*turns, *servers);
}

Continuation RuleEngine::timeReached() {
  if (conversations_) writeConversationMessages(conversations_->advance());
  writeMcpSaid(mcp_.timeReached());
  return {};
}

void RuleEngine::release(const ReleaseAction& action) {
  std::vector<HeldRequest> released;
  std::vector<HeldRequest> kept;
  for (HeldRequest& held : held_) {
    const bool matches = !action.label || held.label == *action.label;
    (matches ? released : kept).push_back(std::move(held));
  }
  held_ = std::move(kept);
  if (released.empty()) {
    output_.note("release found no held request" + (action.label ? " labelled " + *action.label : ""));
  }
  for (const HeldRequest& held : released) {
    if (action.current) {
      answerByDefault(held.request);
    } else {
      answer(held.request, action.answer);
    }
  }
}

void RuleEngine::startPacedFlood(FloodAction flood) {
  pacedFloods_.emplace_back([this, flood = std::move(flood)](const std::stop_token& stop) {
    const auto interval = std::chrono::nanoseconds(std::chrono::seconds(1)) / *flood.perSecond;
    const auto begun = std::chrono::steady_clock::now();
    for (std::uint64_t sequence = 0; sequence < flood.count && !stop.stop_requested(); ++sequence) {
      // Paced by the start, so a late line makes the next ones come sooner rather than drifting.
      std::this_thread::sleep_until(begun + interval * sequence);
      output_.writeStandardOutput(floodLine(flood.method, sequence, flood.lineBytes, flood.threadID));
    }
  });
}

void RuleEngine::writeMessage(const Json& message) {
  auto line = foundation::writeJson(message);
  if (!line) {
    output_.note("a message could not be written as JSON");
    return;
  }
  *line += '\n';
  output_.writeStandardOutput(*line);
}

}  // namespace stand_in
