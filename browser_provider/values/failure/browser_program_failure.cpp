#include "browser_provider/values/failure/browser_program_failure.hpp"

#include <array>

namespace browser_provider {

FOUNDATION_DEFINE_FAILURE_CASES(BrowserProgramFailure, BROWSER_PROGRAM_FAILURE_CASES);

BoxedBrowserProgramFailure::BoxedBrowserProgramFailure(BrowserProgramFailure failure)
    : failure_(std::make_shared<const BrowserProgramFailure>(std::move(failure))) {}

bool operator==(const BoxedBrowserProgramFailure& a, const BoxedBrowserProgramFailure& b) {
  return a.failure_ == b.failure_ || *a.failure_ == *b.failure_;
}

namespace {

using Case = BrowserProgramFailure::Case;

constexpr std::array<std::string_view, 15> kForwardedCodes{
    "browserProgram.unknownFailure",
    "browserProgram.companionPreflightInputInvalid",
    "browserProgram.sourceChromeProcessEpochUnavailable",
    "browserProgram.connectionDiscoveryPending",
    "browserProgram.connectionHandshakePending",
    "browserProgram.connectionNotCached",
    "browserProgram.connectionPreparationFailed",
    "browserProgram.connectionPreparationBlocked",
    "browserProgram.sourceWindowUnavailable",
    "browserProgram.windowInspectionFailed",
    "browserProgram.invalidBrowserArguments",
    "browserProgram.workerWriteFailed",
    "browserProgram.fileChooserResultInvalid",
    "browserProgram.dialogResultInvalid",
    "browserProgram.dialogResponseAlreadyStarted",
};

const ContextualFailurePayload* contextOf(const BrowserProgramFailure& failure) {
  return std::get_if<ContextualFailurePayload>(&failure.payload());
}

const ZurireviErrorPayload* zurireviErrorOf(const BrowserProgramFailure& failure) {
  if (failure.kind() != Case::zurireviAPIError) return nullptr;
  return &std::get<ZurireviErrorPayload>(failure.payload());
}

}  // namespace

std::span<const std::string_view> forwardedBrowserFailureCodes() { return kForwardedCodes; }

BrowserProgramFailure BrowserProgramFailure::contextualFailure(BrowserProgramFailure cause,
                                                               BrowserProgramFailureContext context) {
  return {Case::contextualFailure,
          ContextualFailurePayload{BoxedBrowserProgramFailure(std::move(cause)), std::move(context)}};
}

BrowserProgramFailure BrowserProgramFailure::inConnectionBroker(BrowserProgramFailure cause, std::string operation,
                                                                bool requestFullyWritten) {
  return contextualFailure(std::move(cause), BrowserConnectionBrokerContext{std::move(operation), requestFullyWritten});
}

BrowserProgramFailure BrowserProgramFailure::withCleanupFailure(BrowserProgramFailure cause, std::string stage,
                                                                BrowserProgramFailure cleanupFailure) {
  return contextualFailure(std::move(cause),
                           BrowserCleanupContext{std::move(stage), BoxedBrowserProgramFailure(std::move(cleanupFailure))});
}

BrowserProgramFailure BrowserProgramFailure::forwarded(std::string code) {
  foundation::JsonObject evidence{
      {"availableNextSteps", foundation::JsonArray{}},
      {"decisionRequired", false},
      {"details", foundation::JsonObject{}},
      {"reason", code},
      {"status", "failed"},
      {"uncertainty", foundation::JsonArray{}},
  };
  return forwardedBrowserFailure(std::move(code), BrowserProgramJSONValue(std::move(evidence)));
}

std::string BrowserProgramFailure::code() const {
  switch (kind_) {
    case Case::contextualFailure:
      return std::get<ContextualFailurePayload>(payload_).cause->code();
    case Case::forwardedBrowserFailure:
      return std::get<ForwardedFailurePayload>(payload_).code;
    case Case::pageInspectionDocumentChanged:
      return "browserProgram.documentChanged";
    default:
      return "browserProgram." + std::string(foundation::caseName(kind_));
  }
}

BrowserProgramJSONValue BrowserProgramFailure::evidenceJSON() const {
  if (kind_ == Case::forwardedBrowserFailure) return std::get<ForwardedFailurePayload>(payload_).evidence;
  if (const auto* contextual = contextOf(*this)) {
    // The cause's evidence is read once here and handed to the details, so a chain costs one pass.
    BrowserProgramJSONValue evidence = contextual->cause->evidenceJSON();
    foundation::JsonObject details = contextualFailureDetails(*contextual, evidence);
    if (evidence.ifObject() == nullptr) evidence = foundation::JsonObject{};
    evidence.ifObject()->insert_or_assign("details", std::move(details));
    return evidence;
  }
  return foundation::JsonObject{
      {"availableNextSteps", availableNextSteps()},
      {"decisionRequired", decisionRequired()},
      {"details", detailsJSON()},
      {"reason", code()},
      {"status", "failed"},
      {"uncertainty", uncertainty()},
  };
}

const BrowserProgramFailure& BrowserProgramFailure::innermostFailure() const {
  const BrowserProgramFailure* failure = this;
  while (const auto* contextual = contextOf(*failure)) failure = &*contextual->cause;
  return *failure;
}

BrowserProgramFailure BrowserProgramFailure::mapInnermostFailure(
    const std::function<BrowserProgramFailure(const BrowserProgramFailure&)>& transformation) const {
  if (innermostFailure().kind() == Case::programCancelled) return *this;
  if (const auto* contextual = contextOf(*this)) {
    return contextualFailure(contextual->cause->mapInnermostFailure(transformation), contextual->context);
  }
  return transformation(*this);
}

BrowserProgramFailure BrowserProgramFailure::asTabIdentityFailure() const {
  return mapInnermostFailure([](const BrowserProgramFailure& failure) {
    const auto* error = zurireviErrorOf(failure);
    if (error == nullptr) return failure;
    if (error->code == "TARGET_GONE") return targetClosed(error->code, error->message);
    if (error->code == "API_ERROR") return tabNotFound(error->code, error->message);
    return failure;
  });
}

BrowserProgramFailure BrowserProgramFailure::asDebuggerAttachFailure() const {
  return mapInnermostFailure([](const BrowserProgramFailure& failure) {
    const auto* error = zurireviErrorOf(failure);
    if (error == nullptr) return failure;
    if (error->code == "BUSY") return debuggerAlreadyAttached(error->code, error->message);
    if (error->code == "TARGET_GONE") return targetClosed(error->code, error->message);
    return debuggerAttachFailed(error->code, error->message);
  });
}

BrowserProgramFailure BrowserProgramFailure::asDebuggerDetachFailure() const {
  return mapInnermostFailure([](const BrowserProgramFailure& failure) {
    const auto* error = zurireviErrorOf(failure);
    if (error == nullptr) return failure;
    if (error->code == "TARGET_GONE") return targetClosed(error->code, error->message);
    return debuggerDetachFailed(error->code, error->message);
  });
}

BrowserProgramFailure BrowserProgramFailure::asDebuggerCommandFailure(std::string_view command) const {
  return mapInnermostFailure([command](const BrowserProgramFailure& failure) {
    if (failure.kind() == Case::browserCommandDeadlineExceeded) {
      return browserCommandDeadlineExceeded(std::string(command));
    }
    const auto* error = zurireviErrorOf(failure);
    if (error == nullptr) return failure;
    if (error->code == "TARGET_GONE") return targetClosed(error->code, error->message);
    return debuggerCommandFailed(std::string(command), error->code, error->message);
  });
}

BrowserProgramFailure BrowserProgramFailure::replacingInnermostFailure(const BrowserProgramFailure& replacement) const {
  return mapInnermostFailure([&replacement](const BrowserProgramFailure&) { return replacement; });
}

BrowserProgramFailure BrowserProgramFailure::asCommandDeadlineExceeded(std::string_view operation) const {
  return mapInnermostFailure(
      [operation](const BrowserProgramFailure&) { return browserCommandDeadlineExceeded(std::string(operation)); });
}

BrowserProgramFailure BrowserProgramFailure::asOutcomeUnknownAfterDispatch(std::string_view method,
                                                                           std::string_view operationDigest,
                                                                           const BrowserProgramJSONValue& target) const {
  // The reason is the code of the whole failure as it was before the translation.
  return mapInnermostFailure([&, reason = code()](const BrowserProgramFailure&) {
    return outcomeUnknownAfterDispatch(std::string(method), std::string(operationDigest), reason, target);
  });
}

bool BrowserProgramFailure::isConnectionBrokerFailure() const {
  if (const auto* contextual = contextOf(*this)) {
    if (std::holds_alternative<BrowserConnectionBrokerContext>(contextual->context)) return true;
    return contextual->cause->isConnectionBrokerFailure();
  }
  if (kind_ == Case::zurireviResponseInvalid) {
    return std::get<MethodEvidencePayload>(payload_).method == "browser.connectionBroker";
  }
  if (kind_ == Case::forwardedBrowserFailure) {
    const auto& evidence = std::get<ForwardedFailurePayload>(payload_).evidence;
    const foundation::Json* details = evidence.find("details");
    const std::string* scope = details != nullptr ? details->findString("failureScope") : nullptr;
    return scope != nullptr && *scope == "connectionBroker";
  }
  return false;
}

bool BrowserProgramFailure::brokerRequestWasFullyWritten() const {
  if (const auto* contextual = contextOf(*this)) {
    const auto* broker = std::get_if<BrowserConnectionBrokerContext>(&contextual->context);
    if (broker != nullptr && !broker->requestFullyWritten) return false;
    return contextual->cause->brokerRequestWasFullyWritten();
  }
  switch (kind_) {
    case Case::zurireviResponseInvalid:
    case Case::browserCommandDeadlineExceeded:
    case Case::socketOperationFailed:
    case Case::bridgeDisconnected:
      return true;
    default:
      return false;
  }
}

bool BrowserProgramFailure::brokerRequestNotFullyWritten() const {
  const auto* contextual = contextOf(*this);
  if (contextual == nullptr) return false;
  if (const auto* broker = std::get_if<BrowserConnectionBrokerContext>(&contextual->context)) {
    return !broker->requestFullyWritten;
  }
  return contextual->cause->brokerRequestNotFullyWritten();
}

}  // namespace browser_provider
