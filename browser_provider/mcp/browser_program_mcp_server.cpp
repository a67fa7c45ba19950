#include "browser_provider/mcp/browser_program_mcp_server.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>
#include <utility>

#include "browser_provider/mcp/browser_program_run_browser_tool.hpp"
#include "browser_provider/mcp/browser_program_tool_call_meta.hpp"
#include "browser_provider/mcp/browser_program_tool_result.hpp"

namespace browser_provider {

namespace {

const foundation::Json kNullID;

std::unexpected<BrowserProgramFailure> violation(std::string_view message) {
  return std::unexpected(BrowserProgramFailure::mcpProtocolViolation(std::string(message)));
}

// The member of `object` under `name` when it is an object itself.
const foundation::JsonObject* objectMember(const foundation::Json* object, std::string_view name) {
  const foundation::Json* member = object != nullptr ? object->find(name) : nullptr;
  return member != nullptr ? member->ifObject() : nullptr;
}

bool hasOnlyKeys(const foundation::JsonObject& object, std::span<const std::string_view> allowed) {
  for (const auto& [key, value] : object) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) return false;
  }
  return true;
}

// "params" {"name" "run_browser", "arguments" {"code" text}, "_meta" optional}.
const std::string* runBrowserCode(const foundation::Json* params) {
  static constexpr std::array<std::string_view, 3> kParamsKeys = {"name", "arguments", "_meta"};
  const foundation::JsonObject* members = params != nullptr ? params->ifObject() : nullptr;
  if (members == nullptr || members->empty() || !hasOnlyKeys(*members, kParamsKeys)) return nullptr;
  const std::string* name = params->findString("name");
  if (name == nullptr || *name != kRunBrowserToolName) return nullptr;
  const foundation::JsonObject* arguments = objectMember(params, "arguments");
  if (arguments == nullptr || arguments->size() != 1) return nullptr;
  return foundation::findString(*arguments, "code");
}

BrowserProgramJSONValue initializeResult() {
  using foundation::JsonObject;
  return foundation::Json(JsonObject{
      {"capabilities", JsonObject{{"tools", JsonObject{{"listChanged", false}}}}},
      {"protocolVersion", kMCPProtocolVersion},
      {"serverInfo", JsonObject{{"name", "corvane_talvo_browser"}, {"title", "Corvane Talvo Browser"}, {"version", "1.0.0"}}},
  });
}

bool isProgramCancelled(const BrowserProgramFailure& failure) {
  return failure.innermostFailure().kind() == BrowserProgramFailure::Case::programCancelled;
}

}  // namespace

std::expected<void, BrowserProgramFailure> BrowserProgramMCPServer::run() {
  while (!shouldStop_) {
    std::string line;
    if (!deferredMessages_.empty()) {
      line = std::move(deferredMessages_.front());
      deferredMessages_.pop_front();
      deferredMessageBytes_ -= line.size();
    } else {
      auto read = stdio_.readLine();
      if (!read) return std::unexpected(std::move(read.error()));
      if (!*read) return {};
      line = std::move(**read);
    }
    if (auto handled = handleMessage(line); !handled) {
      if (auto sent = stdio_.send(makeErrorResponse(kNullID, kMCPInvalidRequest, "Invalid Request")); !sent) {
        return std::unexpected(std::move(sent.error()));
      }
    }
  }
  return {};
}

std::expected<void, BrowserProgramFailure> BrowserProgramMCPServer::handleMessage(std::string_view line) {
  auto value = decodeBrowserProgramJSON(line);
  if (!value) return stdio_.send(makeErrorResponse(kNullID, kMCPParseError, "Parse error"));
  std::optional<BrowserProgramMCPEnvelope> envelope = mcpEnvelopeOf(std::move(*value));
  if (!envelope || envelope->method() == nullptr) return violation("invalid JSON-RPC envelope");
  return dispatch(*envelope);
}

std::expected<void, BrowserProgramFailure> BrowserProgramMCPServer::dispatch(const BrowserProgramMCPEnvelope& envelope) {
  const std::string& method = *envelope.method();
  const foundation::Json* id = envelope.id();
  if (method == "initialize") {
    if (id == nullptr) return violation("request id missing");
    return handleInitialize(*id, envelope.params());
  }
  if (method == "notifications/initialized") {
    if (id != nullptr || !initialized_) return violation("unexpected initialized notification");
    receivedInitializedNotification_ = true;
    return {};
  }
  if (method == "ping") {
    if (id == nullptr) return violation("request id missing");
    return stdio_.send(makeSuccessResponse(*id, foundation::JsonObject{}));
  }
  if (method == "tools/list") return handleToolsList(id);
  if (method == "tools/call") return handleRunBrowserCall(id, envelope.params());
  if (method == "notifications/cancelled") {
    // No call is running when the loop reads one.
    if (id != nullptr) return violation("cancellation must be a notification");
    return {};
  }
  if (id == nullptr) return {};
  return stdio_.send(makeErrorResponse(*id, kMCPMethodNotFound, "Method not found"));
}

std::expected<void, BrowserProgramFailure> BrowserProgramMCPServer::handleInitialize(const foundation::Json& id,
                                                                                     const foundation::Json* params) {
  const foundation::JsonObject* members = params != nullptr ? params->ifObject() : nullptr;
  const std::string* version = members != nullptr ? params->findString("protocolVersion") : nullptr;
  if (initialized_ || members == nullptr || members->empty() || version == nullptr || *version != kMCPProtocolVersion) {
    return stdio_.send(makeErrorResponse(id, kMCPInvalidParams, "Unsupported MCP protocol version"));
  }
  initialized_ = true;
  // Only "elicitation" {"form" {...}} inside the "capabilities" object announces forms.
  const foundation::Json* capabilities = params->find("capabilities");
  const foundation::Json* elicitation =
      capabilities != nullptr && capabilities->ifObject() != nullptr ? capabilities->find("elicitation") : nullptr;
  supportsFormElicitation_ = objectMember(elicitation, "form") != nullptr;
  return stdio_.send(makeSuccessResponse(id, initializeResult()));
}

std::expected<void, BrowserProgramFailure> BrowserProgramMCPServer::requireReady() const {
  if (!initialized_ || !receivedInitializedNotification_) return violation("MCP lifecycle not ready");
  return {};
}

std::expected<void, BrowserProgramFailure> BrowserProgramMCPServer::handleToolsList(const foundation::Json* id) {
  if (auto ready = requireReady(); !ready) return ready;
  if (id == nullptr) return violation("request id missing");
  return stdio_.send(makeSuccessResponse(*id, foundation::JsonObject{{"tools", foundation::JsonArray{runBrowserToolDefinition()}}}));
}

std::expected<void, BrowserProgramFailure> BrowserProgramMCPServer::handleRunBrowserCall(const foundation::Json* id,
                                                                                         const foundation::Json* params) {
  if (auto ready = requireReady(); !ready) return ready;
  if (id == nullptr) return violation("request id missing");
  const std::string* code = runBrowserCode(params);
  if (code == nullptr) return stdio_.send(makeErrorResponse(*id, kMCPInvalidParams, "Invalid run_browser arguments"));
  std::optional<BrowserProgramToolCallContext> context = toolCallContextFromMeta(params->find("_meta"));
  if (!context) return stdio_.send(makeErrorResponse(*id, kMCPInvalidParams, "Invalid run_browser tool call context"));

  auto outcome = runner_.run(*code, *context, handlersFor(*id));
  auto answered = [&]() -> std::expected<void, BrowserProgramFailure> {
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    auto result = renderToolResult(outcome->value, outcome->images);
    if (!result) return std::unexpected(std::move(result.error()));
    return stdio_.send(makeSuccessResponse(*id, std::move(*result)));
  }();
  if (answered || isProgramCancelled(answered.error())) return {};
  return stdio_.send(makeSuccessResponse(*id, renderToolFailure(answered.error())));
}

std::expected<void, BrowserProgramFailure> BrowserProgramMCPServer::deferMessage(std::string line) {
  std::optional<BrowserProgramResource> exceeded;
  if (deferredMessages_.size() >= kMaximumDeferredMCPMessages) {
    exceeded = BrowserProgramResource::deferredMCPMessages;
  } else if (deferredMessageBytes_ + line.size() > kMaximumDeferredMCPBytes) {
    exceeded = BrowserProgramResource::deferredMCPBytes;
  }
  if (!exceeded) {
    deferredMessageBytes_ += line.size();
    deferredMessages_.push_back(std::move(line));
    return {};
  }
  if (auto answered = answerUnkeptRequest(line); !answered) return answered;
  const std::uint64_t maximum =
      *exceeded == BrowserProgramResource::deferredMCPMessages ? kMaximumDeferredMCPMessages : kMaximumDeferredMCPBytes;
  return std::unexpected(BrowserProgramFailure::resourceLimit(*exceeded, maximum));
}

std::expected<void, BrowserProgramFailure> BrowserProgramMCPServer::answerUnkeptRequest(std::string_view line) {
  std::optional<BrowserProgramMCPEnvelope> envelope = readMCPEnvelope(line);
  if (!envelope || envelope->method() == nullptr || envelope->id() == nullptr) return {};
  return stdio_.send(makeErrorResponse(*envelope->id(), kMCPInternalError,
                                       "Request not kept: too many messages while a browser program ran"));
}

BrowserProgramRunHandlers BrowserProgramMCPServer::handlersFor(const foundation::Json& requestID) {
  BrowserProgramFormAsking ask = [this, requestID](std::string formID, BrowserProgramJSONValue params) {
    return askForm(requestID, formID, std::move(params));
  };
  return {
      [this, requestID] { return pollCancellation(requestID); },
      [ask](const BrowserProgramConnectionSetupRequest& request) { return requestConnectionSetup(ask, request); },
      [ask](const BrowserProgramActionApprovalRequest& request) { return requestActionApproval(ask, request); },
      [ask, this](const BrowserProgramFileResolutionRequest& request) {
        return requestFileResolution(ask, request, authorizations_);
      },
  };
}

std::expected<bool, BrowserProgramFailure> BrowserProgramMCPServer::pollCancellation(const foundation::Json& runningID) {
  auto lines = stdio_.readAvailableLines();
  if (!lines) return std::unexpected(std::move(lines.error()));
  if (stdio_.reachedEndOfFile()) {
    shouldStop_ = true;
    return true;
  }
  bool cancelled = false;
  for (auto line = lines->begin(); line != lines->end(); ++line) {
    if (std::optional<BrowserProgramMCPEnvelope> envelope = readMCPEnvelope(*line);
        envelope && isCancellationOf(*envelope, runningID)) {
      cancelled = true;
      continue;
    }
    if (auto deferred = deferMessage(std::move(*line)); !deferred) {
      // The lines read behind it are not kept either, and their requests are answered the same way.
      for (auto rest = std::next(line); rest != lines->end(); ++rest) {
        if (auto answered = answerUnkeptRequest(*rest); !answered) return std::unexpected(std::move(answered.error()));
      }
      return std::unexpected(std::move(deferred.error()));
    }
  }
  return cancelled;
}

}  // namespace browser_provider
