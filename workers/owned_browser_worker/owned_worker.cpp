#include "workers/owned_browser_worker/owned_worker.hpp"

#include <cmath>
#include <utility>

#include "foundation/json/json_text.hpp"
#include "foundation/text/utf8.hpp"
#include "workers/owned_browser_worker/owned_worker_exit.hpp"

namespace workers {
namespace {

using ProtocolReason = OwnedWorkerProtocolReason;

constexpr std::string_view kBootstrapSourceName = "corvane-talvo:trusted-bootstrap";
constexpr std::string_view kSendNative = "__dursa_native_send";
constexpr std::string_view kMonotonicNowNative = "__dursa_native_monotonic_now";
constexpr std::string_view kTimeOriginNative = "__dursa_native_time_origin";

// Deep enough for any honest page result; deeper documents are refused, never recursed into.
constexpr foundation::JsonReadOptions kOwnedWorkerJsonOptions{
    .maximumDepth = 1'024, .duplicateMembers = foundation::DuplicateMemberPolicy::reject, .allowScalarTopLevel = false};

std::optional<foundation::JsonObject> objectOfLine(std::string_view text) {
  if (!foundation::text::isValidUTF8(text)) return std::nullopt;
  auto parsed = foundation::readJson(text, kOwnedWorkerJsonOptions);
  if (!parsed || !parsed->ifObject()) return std::nullopt;
  return std::move(*parsed->ifObject());
}

}  // namespace

std::shared_ptr<OwnedWorker> OwnedWorker::create(const foundation::Clock& clock, double timeOrigin,
                                                 OwnedWorkerOutput& output) {
  auto context = JavaScriptContext::create();
  if (!context) return nullptr;
  return std::shared_ptr<OwnedWorker>(new OwnedWorker(clock, timeOrigin, output, std::move(context)));
}

OwnedWorker::OwnedWorker(const foundation::Clock& clock, double timeOrigin, OwnedWorkerOutput& output,
                         std::unique_ptr<JavaScriptContext> context)
    : performanceOrigin_(clock.now()),
      performanceTimeOrigin_(timeOrigin),
      clock_(clock),
      output_(output),
      context_(std::move(context)) {}

void OwnedWorker::handle(const OwnedWorkerInputEvent& event) {
  using Kind = OwnedWorkerInputEvent::Kind;
  switch (event.kind) {
    case Kind::line: return handleLine(event.line);
    case Kind::endOfInput: return handleEndOfInput(event.unterminated);
    case Kind::readFailed: failProtocol(ProtocolReason::inputReadFailed);
    case Kind::frameLimit: failProtocol(ProtocolReason::inputFrameLimit);
  }
}

void OwnedWorker::handleLine(std::string_view line) {
  if (poisoned_ || line.size() > kOwnedWorkerMaximumLineBytes) failProtocol(ProtocolReason::inputFrameInvalid);
  const auto message = objectOfLine(line);
  if (!message) failProtocol(ProtocolReason::inputFrameInvalid);
  const auto* kind = foundation::findString(*message, "kind");
  if (kind == nullptr) failProtocol(ProtocolReason::inputFrameInvalid);
  if (*kind == "initialize") return initialize(*message);
  if (*kind == "execute") return execute(*message);
  if (*kind == "hostResult") return deliverHostResult(*message);
  if (*kind == "shutdown") return shutdown(*message);
  failProtocol(ProtocolReason::inputKindUnknown);
}

void OwnedWorker::handleEndOfInput(bool unterminated) {
  if (unterminated) failProtocol(ProtocolReason::unterminatedInputFrame);
  if (active_ || !pending_.empty()) failProtocol(ProtocolReason::inputEndedWhileActive);
  endOwnedWorkerProcess(kOwnedWorkerStatusStopped);
}

void OwnedWorker::initialize(const foundation::JsonObject& message) {
  const auto* source = foundation::findString(message, "source");
  if (bootstrap_ || initializing_ || !hasExactKeys(message, {"kind", "source"}) || source == nullptr || source->empty()) {
    failProtocol(ProtocolReason::initializeInvalid);
  }
  initializing_ = true;
  if (!std::isfinite(performanceTimeOrigin_)) failProtocol(ProtocolReason::clockOriginInvalid);
  defineBootstrapNatives();
  auto completion = context_->evaluate(*source, kBootstrapSourceName);
  // The script keeps its own references; programs find none of the three.
  context_->deleteGlobal(kSendNative);
  context_->deleteGlobal(kMonotonicNowNative);
  context_->deleteGlobal(kTimeOriginNative);
  if (!completion || !completion->isObject()) failProtocol(ProtocolReason::bootstrapInvalid);
  auto execute = context_->property(*completion, "execute");
  auto receive = context_->property(*completion, "receive");
  if (context_->takePendingException() || !execute.isFunction() || !receive.isFunction()) {
    failProtocol(ProtocolReason::bootstrapInvalid);
  }
  bootstrap_ = std::move(*completion);
  execute_ = std::move(execute);
  receive_ = std::move(receive);
  initializing_ = false;
  forward({{"kind", "ready"}, {"protocolVersion", std::string(kOwnedWorkerProtocolVersion)}});
}

void OwnedWorker::defineBootstrapNatives() {
  // The clock native holds only the origin (and the context it lives in); the send native holds the
  // session weakly.
  context_->defineFunction(kMonotonicNowNative, [context = context_.get(), clock = &clock_, origin = performanceOrigin_](
                                                    std::span<const JavaScriptValue>) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(clock->now() - origin);
    return context->number(static_cast<double>(elapsed.count()) / 1'000'000.0);
  });
  context_->defineGlobal(kTimeOriginNative, context_->number(performanceTimeOrigin_));
  context_->defineFunction(kSendNative, [session = weak_from_this()](std::span<const JavaScriptValue> arguments) {
    if (auto worker = session.lock()) {
      worker->handleBootstrapEvent(arguments.empty() ? worker->context_->undefined() : arguments[0]);
    }
    return JavaScriptValue();
  });
}

void OwnedWorker::execute(const foundation::JsonObject& message) {
  const auto* callId = identifierIn(message, "callId");
  const auto* code = foundation::findString(message, "code");
  if (!bootstrap_ || active_ || !pending_.empty() || !hasExactKeys(message, {"kind", "callId", "code"}) ||
      callId == nullptr || calls_.contains(*callId) || calls_.size() >= kMaximumCallIdentifiers || code == nullptr ||
      code->size() > kMaximumCodeBytes) {
    failProtocol(ProtocolReason::executeInvalid);
  }
  calls_.insert(*callId);
  active_ = *callId;
  const JavaScriptValue arguments[] = {text(*callId), text(*code)};
  callBootstrap(*execute_, arguments);
}

void OwnedWorker::deliverHostResult(const foundation::JsonObject& message) {
  const auto* callId = identifierIn(message, "callId");
  const auto* requestId = identifierIn(message, "requestId");
  const auto* succeeded = message.contains("succeeded") ? message.at("succeeded").ifBool() : nullptr;
  if (!hasExactKeys(message, {"kind", "callId", "requestId", "succeeded", "payload"}) || callId == nullptr ||
      active_ != *callId || requestId == nullptr || !pending_.contains(*requestId) || succeeded == nullptr) {
    failProtocol(ProtocolReason::hostResultInvalid);
  }
  auto payloadText = foundation::writeJson(message.at("payload"));
  auto payload = payloadText ? context_->fromJSON(*payloadText) : std::nullopt;
  if (!payload) failProtocol(ProtocolReason::hostResultInvalid);
  pending_.erase(pending_.find(*requestId));
  const JavaScriptValue arguments[] = {text(*callId), text(*requestId), context_->boolean(*succeeded), std::move(*payload)};
  callBootstrap(*receive_, arguments);
}

void OwnedWorker::shutdown(const foundation::JsonObject& message) {
  if (!hasExactKeys(message, {"kind"}) || active_ || !pending_.empty()) failProtocol(ProtocolReason::shutdownWhileActive);
  forward({{"kind", "stopped"}});
  endOwnedWorkerProcess(kOwnedWorkerStatusStopped);
}

void OwnedWorker::handleBootstrapEvent(const JavaScriptValue& eventText) {
  if (initializing_ || poisoned_) failProtocol(ProtocolReason::bootstrapEventInvalid);
  const auto utf8 = context_->utf8Text(eventText);
  if (!utf8 || utf8->size() > kOwnedWorkerMaximumLineBytes) failProtocol(ProtocolReason::bootstrapEventInvalid);
  const auto event = objectOfLine(*utf8);
  if (!event) failProtocol(ProtocolReason::bootstrapEventInvalid);
  const auto* kind = foundation::findString(*event, "kind");
  const auto* callId = identifierIn(*event, "callId");
  if (kind == nullptr || callId == nullptr || active_ != *callId) failProtocol(ProtocolReason::bootstrapEventInvalid);
  if (*kind == "hostCall") return acceptHostCall(*event);
  if (*kind == "output") return acceptOutput(*event);
  if (*kind == "complete" || *kind == "failed") return acceptCompletion(*event, *kind);
  failProtocol(ProtocolReason::bootstrapEventKindUnknown);
}

void OwnedWorker::acceptHostCall(const foundation::JsonObject& event) {
  const auto* requestId = identifierIn(event, "requestId");
  const auto* method = foundation::findString(event, "method");
  if (!hasExactKeys(event, {"kind", "callId", "requestId", "method", "params"}) || requestId == nullptr ||
      issued_.contains(*requestId) || method == nullptr || (*method != "browser.setup" && *method != "browser.execute") ||
      pending_.size() >= kMaximumPendingHostCalls || issued_.size() >= kMaximumIssuedRequestIdentifiers) {
    failProtocol(ProtocolReason::hostCallInvalid);
  }
  issued_.insert(*requestId);
  pending_.insert(*requestId);
  forward(event);
}

void OwnedWorker::acceptOutput(const foundation::JsonObject& event) {
  const auto* content = event.contains("content") ? event.at("content").ifObject() : nullptr;
  const auto* type = content == nullptr ? nullptr : foundation::findString(*content, "type");
  if (!hasExactKeys(event, {"kind", "callId", "content"}) || type == nullptr || (*type != "text" && *type != "image")) {
    failProtocol(ProtocolReason::outputInvalid);
  }
  forward(event);
}

void OwnedWorker::acceptCompletion(const foundation::JsonObject& event, std::string_view kind) {
  const bool completed = kind == "complete";
  if (!hasExactKeys(event, {"kind", "callId", completed ? "result" : "error"})) failProtocol(ProtocolReason::completionInvalid);
  if (!pending_.empty()) {
    foundation::JsonArray pendingRequestIds(pending_.begin(), pending_.end());
    foundation::JsonObject evidence{{"pendingRequestIds", std::move(pendingRequestIds)},
                                    {"outcomeUnknown", true},
                                    {"workerUnusable", true}};
    if (const auto* bootstrapError = completed ? nullptr : event.at("error").ifObject()) {
      evidence.emplace("bootstrapError", *bootstrapError);
    }
    failProgram({{"code", "browserProgram.pendingCallsAtCompletion"}, {"evidence", std::move(evidence)},
                 {"decisionRequired", true}});
  }
  active_.reset();
  forward(event);
}

void OwnedWorker::forward(const foundation::JsonObject& event) {
  switch (output_.writeLine(event)) {
    case OwnedWorkerLineWrite::written: return;
    case OwnedWorkerLineWrite::invalid: failProtocol(ProtocolReason::outputFrameInvalid);
    case OwnedWorkerLineWrite::failed: endOwnedWorkerProcess(kOwnedWorkerStatusOutputError);
  }
}

void OwnedWorker::callBootstrap(const JavaScriptValue& function, std::span<const JavaScriptValue> arguments) {
  context_->takePendingException();
  if (context_->call(function, arguments)) return;
  // The call has already taken its exception out of the slot.
  if (!active_) failProtocol(ProtocolReason::bootstrapInvocationThrew);
  const auto pendingCount = static_cast<std::int64_t>(pending_.size());
  // Always a Boolean here: the host reads false as "nothing was left in flight".
  foundation::JsonObject evidence{{"pendingCount", pendingCount}, {"outcomeUnknown", pendingCount > 0}, {"workerUnusable", true}};
  failProgram({{"code", "browserProgram.bootstrapInvocationThrew"}, {"evidence", std::move(evidence)},
               {"decisionRequired", true}});
}

void OwnedWorker::failProtocol(OwnedWorkerProtocolReason reason) {
  poisoned_ = true;
  // A report that cannot be written changes nothing: the status still says what happened.
  (void)output_.writeLine(protocolErrorReport(reason));
  endOwnedWorkerProcess(kOwnedWorkerStatusDataError);
}

void OwnedWorker::failProgram(foundation::JsonObject error) {
  poisoned_ = true;
  forward({{"kind", "failed"}, {"callId", *active_}, {"error", std::move(error)}});
  endOwnedWorkerProcess(kOwnedWorkerStatusDataError);
}

JavaScriptValue OwnedWorker::text(std::string_view utf8) {
  // Every text handed in was read from valid UTF-8 JSON.
  return context_->string(utf8).value_or(context_->undefined());
}

}  // namespace workers
