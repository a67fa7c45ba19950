#include "browser_provider/routing/browser_call_routing.hpp"

#include <string>
#include <utility>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/connection_setup/browser_program_connection_setup_request.hpp"
#include "browser_provider/approvals/upload/browser_program_file_resolution_request.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using Failed = std::unexpected<BrowserProgramFailure>;

struct BrowserCallEnvelope {
  std::string requestID;  // as the worker wrote it, in either letter case
  std::string method;
  BrowserProgramJSONValue arguments;
};

std::optional<BrowserCallEnvelope> readEnvelope(const BrowserProgramJSONValue& envelope) {
  const auto* members = envelope.ifObject();
  if (!members) return std::nullopt;
  const auto requestID = members->find("requestId");
  const auto method = members->find("method");
  const auto arguments = members->find("arguments");
  if (requestID == members->end() || method == members->end() || arguments == members->end()) return std::nullopt;
  const auto* requestIDText = requestID->second.ifString();
  const auto* methodText = method->second.ifString();
  if (!requestIDText || !methodText || !foundation::Uuid::parse(*requestIDText)) return std::nullopt;
  return BrowserCallEnvelope{*requestIDText, *methodText, arguments->second};
}

// Never earlier: a clock read twice gives no negative interval worth honouring.
foundation::Clock::Duration elapsedSince(const BrowserCallRun& run, foundation::Clock::TimePoint started) {
  return std::max(run.clock.now() - started, foundation::Clock::Duration::zero());
}

// Time the user spent in a form is not the program's: the run and its deferred waits get it back.
void creditUserTime(BrowserCallRun& run, foundation::Clock::Duration spent) {
  run.deadline += spent;
  run.service.extendInvocationWaiters(run.context.invocationID(), std::chrono::duration<double>(spent));
}

// Every request the service builds is put to the user; only a dialog dismissal, which changes nothing the
// page had not asked for, goes ahead unasked.
bool asksTheUser(const BrowserProgramActionApprovalRequest& request) {
  return request.requiresConfirmation || request.method != "browser.dialog.respond";
}

class BrowserCallExecution {
 public:
  BrowserCallExecution(BrowserCallRun& run, BrowserCallEnvelope call) : run_(run), call_(std::move(call)) {}

  BrowserCallStep<void> execute() {
    auto setup = run_.service.prepareConnection(call_.method, call_.arguments, call_.requestID, run_.context);
    if (!setup) return answerFailure(setup.error());
    setupRequest_ = std::move(*setup);
    if (setupRequest_) {
      auto proceeds = runConnectionSetup();
      if (!proceeds || !*proceeds) return proceeds ? BrowserCallStep<void>{} : Failed(std::move(proceeds.error()));
    }

    auto approval = run_.service.makeApprovalRequest(call_.method, call_.arguments, call_.requestID, run_.context);
    if (!approval) return answerFailure(approval.error());
    if (*approval && asksTheUser(**approval)) {
      if (auto approved = askApproval(**approval); !approved) return approved;
    }

    auto fileResolution =
        run_.service.makeFileResolutionRequest(call_.method, call_.arguments, call_.requestID, run_.context);
    if (!fileResolution) return answerFailure(fileResolution.error());
    std::optional<std::vector<BrowserProgramResolvedUploadFile>> acceptedFiles;
    if (*fileResolution) {
      auto files = askFiles(**fileResolution);
      if (!files) return Failed(std::move(files.error()));
      acceptedFiles = std::move(*files);
    }

    auto deferral = run_.service.deferBrowserCall(call_.method, call_.arguments, call_.requestID, run_.context);
    if (!deferral) return answerFailure(deferral.error());
    if (*deferral) {
      // The service answers the wait later, through the run's deferred completions.
      run_.deadline = std::max(run_.deadline, **deferral);
      return {};
    }

    auto result = run_.service.executeCall(call_.method, call_.arguments, run_.context,
                                           *approval ? &**approval : nullptr,
                                           *fileResolution ? &**fileResolution : nullptr,
                                           acceptedFiles ? &*acceptedFiles : nullptr);
    if (!result) return answerFailure(withSetupContext(std::move(result.error())));
    BrowserProgramJSONValue value = std::move(*result);
    if (setupRequest_) value = setupRequest_->attachPreparationContext(std::move(value));
    return run_.answerWorker(browserCallSuccessAnswer(call_.requestID, std::move(value)));
  }

 private:
  BrowserCallStep<void> answerFailure(const BrowserProgramFailure& failure) {
    return run_.answerWorker(browserCallFailureAnswer(failure, call_.requestID));
  }

  BrowserProgramFailure withSetupContext(BrowserProgramFailure failure) const {
    return setupRequest_ ? setupRequest_->decoratePreparationFailure(failure) : std::move(failure);
  }

  // True when the call goes on to its approval and execution; false when the call was answered with the
  // result of a watch that did not see the connection.
  BrowserCallStep<bool> runConnectionSetup() {
    std::vector<BrowserProgramJSONValue> observedConnections;
    const auto started = run_.clock.now();
    auto interaction =
        run_.prepareConnectionWithUserInteraction(*setupRequest_, call_.method, call_.arguments, observedConnections);
    creditUserTime(run_, elapsedSince(run_, started));
    if (!interaction) return Failed(withSetupContext(std::move(interaction.error())));
    if (!*interaction) return true;
    auto waitResult = connectionWaitResult(**interaction, observedConnections);
    if (!waitResult) return Failed(withSetupContext(std::move(waitResult.error())));
    if (auto answered = run_.answerWorker(browserCallSuccessAnswer(call_.requestID, std::move(*waitResult)));
        !answered) {
      return Failed(std::move(answered.error()));
    }
    return false;
  }

  BrowserCallStep<BrowserProgramJSONValue> connectionWaitResult(
      const BrowserSetupConnectionNotObserved& outcome, const std::vector<BrowserProgramJSONValue>& observed) {
    if (auto cancelled = refuseWhenCancelled(); !cancelled) return Failed(std::move(cancelled.error()));
    auto source = run_.service.resolveSourceTarget(run_.context, true, setupRequest_.get());
    if (!source) return Failed(std::move(source.error()));
    auto value = run_.service.connectionWaitResult(*setupRequest_, outcome, observed, *source);
    if (auto cancelled = refuseWhenCancelled(); !cancelled) return Failed(std::move(cancelled.error()));
    return value;
  }

  BrowserCallStep<void> refuseWhenCancelled() const {
    auto cancelled = run_.isCancelled();
    if (!cancelled) return Failed(std::move(cancelled.error()));
    if (*cancelled) return Failed(BrowserProgramFailure::programCancelled());
    return {};
  }

  BrowserCallStep<void> askApproval(const BrowserProgramActionApprovalRequest& request) {
    const auto started = run_.clock.now();
    auto outcome = run_.requestActionApproval(request);
    if (!outcome) return Failed(std::move(outcome.error()));
    creditUserTime(run_, elapsedSince(run_, started));
    const auto target = request.target.jsonValue();
    switch (*outcome) {
      case BrowserProgramActionApprovalOutcome::approved:
        return {};
      case BrowserProgramActionApprovalOutcome::declined:
        return Failed(BrowserProgramFailure::actionApprovalDeclined(request.method, request.operationDigest, target));
      case BrowserProgramActionApprovalOutcome::cancelled:
        return Failed(BrowserProgramFailure::actionApprovalCancelled(request.method, request.operationDigest, target));
    }
    return Failed(BrowserProgramFailure::workerProtocolViolation("unknown approval outcome"));
  }

  BrowserCallStep<std::vector<BrowserProgramResolvedUploadFile>> askFiles(
      const BrowserProgramFileResolutionRequest& request) {
    const auto started = run_.clock.now();
    auto outcome = run_.requestFileResolution(request);
    if (!outcome) return Failed(std::move(outcome.error()));
    creditUserTime(run_, elapsedSince(run_, started));
    if (auto* accepted = std::get_if<BrowserProgramFileResolutionOutcome::Accepted>(&outcome->value)) {
      return std::move(accepted->files);
    }
    const auto target = request.binding.target.jsonValue();
    if (std::holds_alternative<BrowserProgramFileResolutionOutcome::Declined>(outcome->value)) {
      return Failed(BrowserProgramFailure::fileResolutionDeclined(request.method, request.operationDigest, target));
    }
    return Failed(BrowserProgramFailure::fileResolutionCancelled(request.method, request.operationDigest, target));
  }

  BrowserCallRun& run_;
  BrowserCallEnvelope call_;
  std::shared_ptr<const BrowserProgramConnectionSetupRequest> setupRequest_;
};

}  // namespace

BrowserCallStep<void> executeBrowserCall(const BrowserProgramJSONValue& envelope, BrowserCallRun& run) {
  auto call = readEnvelope(envelope);
  if (!call) return Failed(BrowserProgramFailure::workerProtocolViolation("invalid browser call"));
  return BrowserCallExecution(run, std::move(*call)).execute();
}

BrowserProgramJSONValue browserCallFailureAnswer(const BrowserProgramFailure& failure, std::string_view requestID) {
  return foundation::JsonObject{{"evidence", failure.evidenceJSON()},
                                {"failure", failure.code()},
                                {"kind", "worker:browserResult"},
                                {"requestId", std::string(requestID)},
                                {"succeeded", false}};
}

BrowserProgramJSONValue browserCallSuccessAnswer(std::string_view requestID, BrowserProgramJSONValue result) {
  return foundation::JsonObject{{"kind", "worker:browserResult"},
                                {"requestId", std::string(requestID)},
                                {"result", std::move(result)},
                                {"succeeded", true}};
}

}  // namespace browser_provider
