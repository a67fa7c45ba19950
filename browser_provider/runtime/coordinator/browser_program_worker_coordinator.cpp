#include "browser_provider/runtime/coordinator/browser_program_worker_coordinator.hpp"

#include <unordered_map>
#include <utility>

#include "browser_provider/connection_setup/browser_connection_setup_interaction.hpp"
#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/frames/forwarded_failure_envelope.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/routing/browser_call_routing.hpp"
#include "browser_provider/runtime/coordinator/browser_program_worker_process.hpp"
#include "browser_provider/runtime/coordinator/worker_envelopes.hpp"
#include "browser_provider/service/browser_program_deferred_browser_completion.hpp"
#include "browser_provider/service/browser_service.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/broken_pipe_signal.hpp"
#include "platform/sanitizer_environment.hpp"

namespace browser_provider {
namespace {

template <typename Value>
using Step = std::expected<Value, BrowserProgramFailure>;

BrowserProgramFailure violation(std::string text) { return BrowserProgramFailure::workerProtocolViolation(std::move(text)); }

// The parser's refusal of a frame becomes the violation it is for a worker, which writes only JSON.
BrowserProgramFailure failureOfFrame(const BrowserProgramFrameReadFailure& failure) {
  if (const auto* provider = std::get_if<BrowserProgramFailure>(&failure)) return *provider;
  return violation(std::string(describe(std::get<BrowserProgramJSONDecodeFailure>(failure))));
}

// Everything one run keeps while the worker runs.
struct Exchange {
  BrowserProgramWorkerProcess& worker;
  CorvaneZurireviBrowserService& service;
  BrowserProgramInvocationContext& context;
  const BrowserProgramRunHandlers& handlers;
  foundation::Clock& clock;
  const BrowserProgramWorkerCoordinatorTiming& timing;
  foundation::Clock::TimePoint deadline;
  std::uint32_t framesRead = 0;
  bool workerGone = false;
};

Step<void> deliverDeferredCompletions(Exchange& run) {
  for (auto& completion : run.service.takeDeferredCompletions(run.context.invocationID())) {
    const auto* value = std::get_if<BrowserProgramJSONValue>(&completion.result);
    const BrowserProgramJSONValue answer =
        value != nullptr ? browserCallSuccessAnswer(completion.requestID, *value)
                         : browserCallFailureAnswer(std::get<BrowserProgramFailure>(completion.result), completion.requestID);
    if (auto sent = run.worker.send(answer); !sent) return sent;
  }
  return {};
}

BrowserProgramJSONValue workerExecuteEnvelope(std::string_view code) {
  return foundation::JsonObject{{"code", std::string(code)}, {"kind", std::string(kWorkerExecuteKind)}};
}

// The routing's view of the run.
Step<void> executeCall(Exchange& run, const BrowserProgramJSONValue& envelope) {
  BrowserCallRun call{
      .service = run.service,
      .context = run.context,
      .clock = run.clock,
      .deadline = run.deadline,
      .isCancelled = run.handlers.isCancelled,
      .requestActionApproval = run.handlers.requestActionApproval,
      .requestFileResolution = run.handlers.requestFileResolution,
      .prepareConnectionWithUserInteraction =
          [&run](const BrowserProgramConnectionSetupRequest& request, std::string_view method,
                 const BrowserProgramJSONValue& arguments, std::vector<BrowserProgramJSONValue>& observedConnections) {
            const BrowserConnectionSetupInteraction interaction{run.service, run.context, run.clock, run.timing.pause,
                                                                run.handlers.isCancelled,
                                                                run.handlers.requestConnectionSetup};
            return prepareConnectionWithUserInteraction(interaction, request, method, arguments, observedConnections);
          },
      .answerWorker = [&run](const BrowserProgramJSONValue& answer) { return run.worker.send(answer); },
  };
  return executeBrowserCall(envelope, call);
}

// One frame read from the worker: the program's final value, nothing to go on, or the run's failure.
Step<std::optional<BrowserProgramJSONValue>> handleFrame(Exchange& run, const BrowserProgramJSONValue& envelope) {
  const auto* kind = envelope.ifObject() != nullptr ? envelope.findString("kind") : nullptr;
  if (run.workerGone && kind != nullptr && *kind == kWorkerBrowserCallKind) {
    return std::unexpected(violation("worker unavailable before browser call dispatch"));
  }
  if (kind == nullptr) return std::unexpected(violation("worker envelope must be an object"));
  if (*kind == kWorkerCompletedKind) {
    const auto* result = envelope.find("result");
    if (result == nullptr) return std::unexpected(violation("completed result missing"));
    return BrowserProgramJSONValue(*result);
  }
  if (*kind == kWorkerBrowserCallKind) {
    if (run.framesRead > kBrowserSubcalls) {
      return std::unexpected(BrowserProgramFailure::resourceLimit(BrowserProgramResource::browserSubcalls, kBrowserSubcalls));
    }
    if (auto executed = executeCall(run, envelope); !executed) return std::unexpected(std::move(executed.error()));
    return std::nullopt;
  }
  if (*kind == kWorkerFailedKind) {
    const auto* failure = envelope.findString("failure");
    if (failure == nullptr) return std::unexpected(violation("worker failure missing"));
    const auto* detail = envelope.findString("detail");
    return std::unexpected(BrowserProgramFailure::workerEvaluationFailed(detail != nullptr ? *detail : *failure));
  }
  if (*kind == kWorkerBrowserFailureKind) {
    const auto* code = envelope.findString("failure");
    const auto* evidence = envelope.find("evidence");
    if (code == nullptr || evidence == nullptr || !isValidForwardedFailure(*code, BrowserProgramJSONValue(*evidence))) {
      return std::unexpected(violation("forwarded browser failure invalid"));
    }
    return std::unexpected(BrowserProgramFailure::forwardedBrowserFailure(*code, BrowserProgramJSONValue(*evidence)));
  }
  return std::unexpected(violation("unknown worker envelope kind"));
}

// Steps 1 and 2 of a loop turn: cancellation, then memory and the deferred answers.
Step<void> lookAtTheRun(Exchange& run) {
  auto cancelled = run.handlers.isCancelled();
  if (!cancelled) return std::unexpected(std::move(cancelled.error()));
  if (*cancelled) return std::unexpected(BrowserProgramFailure::programCancelled());
  auto resident = run.worker.residentBytes();
  if (!resident) return std::unexpected(std::move(resident.error()));
  if (!*resident) {
    run.workerGone = true;
    return {};
  }
  // A sanitized worker also holds the sanitizer's memory; the failure still names the worker's own limit.
  static const std::uint64_t limit = platform::residentLimitOfThisBuild(kWorkerResidentBytesMaximum);
  if (**resident > limit) {
    return std::unexpected(BrowserProgramFailure::workerMemoryLimitExceeded(**resident));
  }
  return deliverDeferredCompletions(run);
}

// Until the program's final envelope, or the failure that ends the run.
Step<BrowserProgramJSONValue> exchangeEnvelopes(Exchange& run) {
  if (run.clock.now() >= run.deadline) return std::unexpected(BrowserProgramFailure::workerDeadlineExceeded());
  for (;;) {
    if (auto looked = lookAtTheRun(run); !looked) return std::unexpected(std::move(looked.error()));
    if (auto failed = run.worker.writeFailure()) return std::unexpected(std::move(*failed));
    run.worker.pump(run.timing.pollInterval);
    if (auto payload = run.worker.takeFrame()) {
      if (++run.framesRead > kWorkerFramesRead) {
        return std::unexpected(BrowserProgramFailure::resourceLimit(BrowserProgramResource::workerFrames, kWorkerFramesRead));
      }
      auto envelope = decodeFramePayload(*payload);
      if (!envelope) return std::unexpected(failureOfFrame(envelope.error()));
      auto handled = handleFrame(run, *envelope);
      if (!handled) return std::unexpected(std::move(handled.error()));
      if (*handled) return std::move(**handled);
    } else if (auto ended = run.worker.outputEnd()) {
      if (ended->failure) return std::unexpected(std::move(*ended->failure));
      // The output's end: the worker has gone, or is going, without its final envelope.
      return std::unexpected(run.worker.awaitEnd(run.timing.endGrace));
    }
    if (run.clock.now() >= run.deadline) return std::unexpected(BrowserProgramFailure::workerDeadlineExceeded());
  }
}

}  // namespace

BrowserProgramWorkerCoordinator::BrowserProgramWorkerCoordinator(BrowserProgramWorkerLaunch launch,
                                                                 std::shared_ptr<CorvaneZurireviBrowserService> browserService,
                                                                 foundation::Clock& clock,
                                                                 BrowserProgramWorkerCoordinatorTiming timing)
    : launch_(std::move(launch)), browserService_(std::move(browserService)), clock_(&clock), timing_(timing) {
  // A write to a worker that has gone fails with EPIPE and never ends the provider.
  platform::ignoreBrokenPipeSignal();
}

std::expected<BrowserProgramRunResult, BrowserProgramFailure> BrowserProgramWorkerCoordinator::run(
    std::string_view code, const BrowserProgramToolCallContext& toolCallContext,
    const BrowserProgramRunHandlers& handlers) const {
  if (code.size() > kProgramSourceBytes) {
    return std::unexpected(BrowserProgramFailure::resourceLimit(BrowserProgramResource::programBytes, kProgramSourceBytes));
  }
  auto launched = BrowserProgramWorkerProcess::launch(launch_);
  if (!launched) return std::unexpected(std::move(launched.error()));
  BrowserProgramWorkerProcess& worker = **launched;
  BrowserProgramInvocationContext context(foundation::Uuid::random().lowercaseText(), toolCallContext);
  if (auto sent = worker.send(workerExecuteEnvelope(code)); !sent) {
    worker.terminate(timing_.endGrace);
    return std::unexpected(std::move(sent.error()));
  }
  Exchange exchange{worker, *browserService_, context, handlers, *clock_, timing_, clock_->now() + timing_.runDeadline};
  auto finalValue = exchangeEnvelopes(exchange);
  auto cleanupFailure = browserService_->finishInvocation(context.invocationID());
  if (!finalValue || cleanupFailure) {
    worker.terminate(timing_.endGrace);
    return std::unexpected(cleanupFailure ? std::move(*cleanupFailure) : std::move(finalValue.error()));
  }
  if (auto ended = worker.finish(timing_.endGrace)) return std::unexpected(std::move(*ended));
  BrowserProgramRunResult result;
  std::unordered_map<std::string, std::int64_t> indexes;
  result.value = context.replaceImageReferences(*finalValue, result.images, indexes);
  return result;
}

}  // namespace browser_provider
