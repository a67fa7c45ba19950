#include "browser_provider/runtime/worker/browser_program_worker_bridge.hpp"

#include <errno.h>
#include <poll.h>

#include <chrono>
#include <utility>

#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/frames/forwarded_failure_envelope.hpp"
#include "browser_provider/runtime/prelude/browser_program_script.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using javascript_engine::JavaScriptContext;
using javascript_engine::JavaScriptValue;

constexpr std::string_view kInvalidBrowserArguments = "browserProgram.invalidBrowserArguments";
constexpr std::string_view kInvalidResult = "invalid browser result";
constexpr std::string_view kInvalidFailure = "invalid browser failure";
constexpr std::string_view kEmptyFailureText = "browserProgram.workerEvaluationFailed";
constexpr std::string_view kResultNotAccepted = "program result is not JSON the provider accepts: ";
constexpr int kAnswerWaitMilliseconds = 10;
constexpr std::chrono::milliseconds kEngineWorkBudget{1};

// The bridge's own helpers, built from the engine's originals before the program can replace them.
constexpr std::string_view kBridgeHelpers = R"((function (PromiseConstructor, StringConstructor) {
  return {
    makeSettlement() {
      let resolve;
      let reject;
      const promise = new PromiseConstructor((resolveCall, rejectCall) => {
        resolve = resolveCall;
        reject = rejectCall;
      });
      return { promise, resolve, reject };
    },
    toText(value) {
      return StringConstructor(value);
    },
  };
})(Promise, String))";

// A frame readers can take for one envelope, in the worker frames' bounds.
std::expected<void, BrowserProgramFailure> writeEnvelope(foundation::JsonObject envelope, int outputDescriptor) {
  return writeFrame(BrowserProgramJSONValue(foundation::Json(std::move(envelope))), outputDescriptor, kWorkerFrameBytes,
                    BrowserProgramResource::workerFrameBytes);
}

// {"code","evidence"} as the prelude's call wrapper reads a rejection.
std::string serializedFailure(const BrowserProgramFailure& failure) {
  const foundation::JsonObject serialized{{"code", failure.code()}, {"evidence", failure.evidenceJSON()}};
  // The evidence of a failure is plain JSON made by the provider, always with a text.
  return encodedData(foundation::Json(serialized)).value();
}

}  // namespace

BrowserProgramWorkerBridge::BrowserProgramWorkerBridge(JavaScriptContext& context, int inputDescriptor,
                                                       int outputDescriptor)
    : context_(context), inputDescriptor_(inputDescriptor), outputDescriptor_(outputDescriptor) {
  auto helpers = context_.evaluate(kBridgeHelpers, "corvane-talvo:browser-program-bridge");
  if (helpers) {
    makeSettlement_ = context_.property(*helpers, "makeSettlement");
    toText_ = context_.property(*helpers, "toText");
  }
  context_.defineFunction(kBrowserCallGlobal,
                          [this](std::span<const JavaScriptValue> arguments) { return browserCall(arguments); });
}

std::optional<std::string> BrowserProgramWorkerBridge::textOf(std::span<const JavaScriptValue> values,
                                                              std::size_t index) {
  if (index >= values.size()) return std::nullopt;
  auto text = context_.utf8Text(values[index]);
  return text ? std::optional(std::move(*text)) : std::nullopt;
}

JavaScriptValue BrowserProgramWorkerBridge::rejectedCall(const BrowserProgramFailure& failure) {
  auto settlement = context_.call(makeSettlement_, {});
  if (!settlement) return context_.undefined();
  if (auto reason = context_.string(serializedFailure(failure))) {
    const JavaScriptValue arguments[] = {*reason};
    (void)context_.call(context_.property(*settlement, "reject"), arguments);
  }
  return context_.property(*settlement, "promise");
}

JavaScriptValue BrowserProgramWorkerBridge::browserCall(std::span<const JavaScriptValue> arguments) {
  if (callCount_ >= kMaximumBrowserCalls) {
    return rejectedCall(
        BrowserProgramFailure::resourceLimit(BrowserProgramResource::browserSubcalls, kMaximumBrowserCalls));
  }
  const auto invalidArguments = BrowserProgramFailure::forwarded(std::string(kInvalidBrowserArguments));
  auto method = textOf(arguments, 0);
  auto argumentsText = textOf(arguments, 1);
  if (!method || !argumentsText) return rejectedCall(invalidArguments);
  auto parsedArguments = decodeBrowserProgramJSON(*argumentsText);
  if (!parsedArguments || !parsedArguments->ifObject()) return rejectedCall(invalidArguments);

  ++callCount_;
  auto requestId = foundation::Uuid::random().lowercaseText();
  auto settlement = context_.call(makeSettlement_, {});
  if (!settlement) return context_.undefined();
  auto resolve = context_.property(*settlement, "resolve");
  auto reject = context_.property(*settlement, "reject");
  if (resolve.isFunction() && reject.isFunction()) pending_.emplace(requestId, PendingCall{resolve, reject});

  auto written = writeEnvelope({{"kind", "worker:browserCall"},
                                {"requestId", requestId},
                                {"method", std::move(*method)},
                                {"arguments", std::move(*parsedArguments)}},
                               outputDescriptor_);
  if (!written) {
    if (auto entry = pending_.find(requestId); entry != pending_.end()) {
      auto rejectCall = std::move(entry->second.reject);
      pending_.erase(entry);
      if (auto reason = context_.string(serializedFailure(written.error()))) {
        const JavaScriptValue rejectArguments[] = {*reason};
        (void)context_.call(rejectCall, rejectArguments);
      }
    }
  }
  return context_.property(*settlement, "promise");
}

std::expected<void, BrowserProgramWorkerFailure> BrowserProgramWorkerBridge::handleBrowserResult(
    const BrowserProgramJSONValue& frame) {
  const auto* envelope = frame.ifObject();
  const auto* kind = envelope ? foundation::findString(*envelope, "kind") : nullptr;
  const auto* requestId = envelope ? foundation::findString(*envelope, "requestId") : nullptr;
  if (kind == nullptr || *kind != "worker:browserResult" || requestId == nullptr) {
    return workerFailedWith(BrowserProgramFailure::workerProtocolViolation(std::string(kInvalidResult)));
  }
  auto entry = pending_.find(*requestId);
  if (entry == pending_.end())
    return workerFailedWith(BrowserProgramFailure::workerProtocolViolation(std::string(kInvalidResult)));
  const auto call = std::move(entry->second);
  pending_.erase(entry);

  const auto* succeeded = foundation::findMember(*envelope, "succeeded");
  const auto* result = foundation::findMember(*envelope, "result");
  const auto* failure = foundation::findString(*envelope, "failure");
  const auto* evidence = foundation::findMember(*envelope, "evidence");
  const auto invalidFailure = [] {
    return workerFailedWith(BrowserProgramFailure::workerProtocolViolation(std::string(kInvalidFailure)));
  };
  if (succeeded == nullptr || succeeded->ifBool() == nullptr) return invalidFailure();

  std::optional<std::string> answer;
  if (*succeeded->ifBool()) {
    if (result == nullptr) return invalidFailure();
    answer = encodedData(*result);
  } else {
    if (failure == nullptr || evidence == nullptr) return invalidFailure();
    answer = encodedData(foundation::Json(foundation::JsonObject{{"code", *failure}, {"evidence", *evidence}}));
  }
  auto answerText = answer ? context_.string(*answer) : std::nullopt;
  if (!answerText) return invalidFailure();
  const JavaScriptValue arguments[] = {*answerText};
  // What the program does from here on is its own: its exceptions reach the wrapper, not the worker.
  (void)context_.call(*succeeded->ifBool() ? call.resolve : call.reject, arguments);
  return {};
}

std::optional<std::string> BrowserProgramWorkerBridge::outcomeText(std::string_view global) {
  auto value = context_.global(global);
  if (value.isUndefined()) return std::nullopt;
  if (value.isString()) return textOf(std::span(&value, 1), 0).value_or("");
  const JavaScriptValue arguments[] = {value};
  auto converted = context_.call(toText_, arguments);
  if (!converted) return std::string();
  auto text = context_.utf8Text(*converted);
  return text ? *text : std::string();
}

std::expected<void, BrowserProgramWorkerFailure> BrowserProgramWorkerBridge::reportFailureText(
    const std::string& text) {
  const auto failureText = text.empty() ? std::string(kEmptyFailureText) : text;
  auto forwarded = decodeForwardedFailureText(failureText);
  if (!forwarded) return workerFailedWith(BrowserProgramFailure::workerEvaluationFailed(failureText));
  auto written = writeEnvelope(
      {{"kind", "worker:browserFailure"}, {"failure", forwarded->code}, {"evidence", forwarded->evidence}},
      outputDescriptor_);
  if (!written) return workerFailedWith(written.error());
  return {};
}

// True when a frame was handled, false when the wait ran out first.
std::expected<bool, BrowserProgramWorkerFailure> BrowserProgramWorkerBridge::awaitAnswer() {
  pollfd input{inputDescriptor_, POLLIN, 0};
  const int ready = ::poll(&input, 1, kAnswerWaitMilliseconds);
  if (ready < 0) {
    if (errno == EINTR) return false;
    return workerFailedWith(BrowserProgramFailure::socketOperationFailed("worker-poll", errno));
  }
  if (ready == 0) return false;
  if ((input.revents & POLLIN) != 0) {
    auto frame = readFrame(inputDescriptor_, kWorkerFrameBytes, BrowserProgramResource::workerFrameBytes);
    if (!frame) return std::unexpected(frame.error());
    auto handled = handleBrowserResult(*frame);
    if (!handled) return std::unexpected(handled.error());
    return true;
  }
  // A hang-up without input, or a descriptor that is no longer open: the coordinator has gone.
  return workerFailedWith(BrowserProgramFailure::bridgeDisconnected());
}

std::expected<void, BrowserProgramWorkerFailure> BrowserProgramWorkerBridge::awaitProgramEnd() {
  for (;;) {
    if (auto failureText = outcomeText(kProgramFailureGlobal)) return reportFailureText(*failureText);
    if (auto resultText = outcomeText(kProgramResultGlobal))
      return writeProgramCompletion(*resultText, outputDescriptor_);
    auto answered = awaitAnswer();
    if (!answered) return std::unexpected(answered.error());
    context_.runPendingWork(kEngineWorkBudget);
  }
}

std::expected<void, BrowserProgramWorkerFailure> writeProgramCompletion(std::string_view resultText,
                                                                        int outputDescriptor) {
  if (resultText.size() > BrowserProgramWorkerBridge::kMaximumResultBytes) {
    return workerFailedWith(BrowserProgramFailure::resourceLimit(BrowserProgramResource::programResultBytes,
                                                                 BrowserProgramWorkerBridge::kMaximumResultBytes));
  }
  // A value JavaScript can write and the provider's JSON refuses (a lone surrogate, canonically
  // equivalent keys, deep nesting) is the program's, reported as its evaluation failure.
  auto result = decodeBrowserProgramJSON(resultText);
  if (!result) {
    return workerFailedWith(BrowserProgramFailure::workerEvaluationFailed(std::string(kResultNotAccepted) +
                                                                          std::string(describe(result.error()))));
  }
  auto written = writeEnvelope({{"kind", "worker:completed"}, {"result", std::move(*result)}}, outputDescriptor);
  if (!written) return workerFailedWith(written.error());
  return {};
}

}  // namespace browser_provider
