#include "browser_provider/values/failure/browser_program_failure.hpp"

#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

using Case = BrowserProgramFailure::Case;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

// The members of one details object; texts are cut to the bound as they are set.
class Details {
 public:
  Details& text(std::string key, std::string_view value) {
    object_.insert_or_assign(std::move(key), boundedFailureText(value));
    return *this;
  }
  Details& flag(std::string key, bool value) {
    object_.insert_or_assign(std::move(key), value);
    return *this;
  }
  Details& signedInteger(std::string key, std::int64_t value) {
    object_.insert_or_assign(std::move(key), Json(value));
    return *this;
  }
  Details& unsignedInteger(std::string key, std::uint64_t value) {
    object_.insert_or_assign(std::move(key), Json(value));
    return *this;
  }
  Details& value(std::string key, Json value) {
    object_.insert_or_assign(std::move(key), std::move(value));
    return *this;
  }
  template <class Kind>
  Details& kind(Kind kind) {
    return value("kind", std::string(foundation::caseName(kind)));
  }
  // Whether anything was sent to the browser, and whether the terminal outcome is known.
  Details& dispatch(bool dispatched, bool outcomeCertain) {
    return flag("dispatched", dispatched).flag("outcomeCertain", outcomeCertain);
  }
  JsonObject done() { return std::move(object_); }

 private:
  JsonObject object_;
};

Details cleanupDetails(const CleanupFailurePayload& payload, std::string_view codeKey, std::string_view messageKey) {
  Details details;
  details.text("primaryFailure", payload.primary)
      .text(std::string(codeKey), payload.cleanupCode)
      .text(std::string(messageKey), payload.cleanupMessage);
  return details;
}

Details detachCleanupDetails(const BrowserProgramFailure& failure) {
  return cleanupDetails(failure.payloadAs<CleanupFailurePayload>(), "detachZurireviCode", "detachZurireviMessage");
}

Details unsubscribeCleanupDetails(const BrowserProgramFailure& failure) {
  return cleanupDetails(failure.payloadAs<CleanupFailurePayload>(), "unsubscribeFailure", "unsubscribeMessage");
}

Details zurireviErrorDetails(const ZurireviErrorPayload& error) {
  Details details;
  details.text("zurireviCode", error.code).text("zurireviMessage", error.message);
  return details;
}

Details refusedOperationDetails(const RefusedOperationPayload& payload) {
  Details details;
  details.text("method", payload.method).text("operationDigest", payload.operationDigest).value("target", payload.target);
  return details;
}

Details setupDetails(BrowserProgramConnectionSetupTargetScope scope, std::string_view operationDigest) {
  Details details;
  details.value("targetScope", std::string(wireForm(scope)))
      .text("operationDigest", operationDigest)
      .flag("connectionObserved", false)
      .dispatch(false, true);
  return details;
}

// Details of a failure that carries no context.
JsonObject plainDetails(const BrowserProgramFailure& failure) {
  Details details;
  switch (failure.kind()) {
    case Case::contextualFailure:
      break;
    case Case::mcpProtocolViolation:
    case Case::workerProtocolViolation:
    case Case::workerEvaluationFailed:
    case Case::workerLaunchFailed:
    case Case::pageScreenshotInvalid:
    case Case::pageWaitObservationInvalid:
    case Case::fileResolutionResponseInvalid:
    case Case::actionApprovalResponseInvalid:
    case Case::pageHistoryObservationInvalid:
    case Case::pageNavigationObservationInvalid:
    case Case::stalePageReference:
    case Case::peerIdentityMismatch:
    case Case::bridgeHandshakeInvalid:
      details.text("evidence", failure.payloadAs<std::string>());
      break;
    case Case::mcpWriteFailed:
    case Case::peerCredentialUnavailable:
    case Case::peerSignatureUnavailable:
    case Case::peerRequirementInvalid:
    case Case::peerSignatureInvalid:
    case Case::peerSigningInformationInvalid:
      details.signedInteger("systemCode", failure.payloadAs<std::int32_t>());
      break;
    case Case::resourceLimit: {
      const auto& limit = failure.payloadAs<ResourceLimitPayload>();
      details.value("resource", std::string(foundation::caseName(limit.resource)))
          .unsignedInteger("maximum", limit.maximum);
      break;
    }
    case Case::workerExited:
      details.signedInteger("status", failure.payloadAs<std::int32_t>());
      break;
    case Case::workerTerminated:
      details.signedInteger("signal", failure.payloadAs<std::int32_t>());
      break;
    case Case::forwardedBrowserFailure:
      details.text("code", failure.payloadAs<ForwardedFailurePayload>().code);
      break;
    case Case::workerMemoryLimitExceeded:
      details.unsignedInteger("observedBytes", failure.payloadAs<std::uint64_t>())
          .unsignedInteger("maximumBytes", kWorkerResidentBytesMaximum);
      break;
    case Case::browserMethodUnavailable:
      details.text("method", failure.payloadAs<std::string>());
      break;
    case Case::zurireviAPIError: {
      const auto& error = failure.payloadAs<ZurireviErrorPayload>();
      details.text("code", error.code).text("message", error.message);
      break;
    }
    case Case::zurireviResponseInvalid: {
      const auto& payload = failure.payloadAs<MethodEvidencePayload>();
      details.text("method", payload.method).text("evidence", payload.evidence);
      break;
    }
    case Case::tabNewFailed: {
      const auto& payload = failure.payloadAs<TabNewFailurePayload>();
      const bool uncertain = payload.kind == BrowserTabNewFailureKind::returnedTabInvalid ||
                             payload.kind == BrowserTabNewFailureKind::verificationFailed;
      details.kind(payload.kind)
          .text("evidence", payload.evidence)
          .flag("createDispatched", payload.createDispatched)
          .flag("outcomeCertain", !uncertain);
      if (payload.createdTarget) details.value("createdTarget", *payload.createdTarget);
      break;
    }
    case Case::tabCloseFailed: {
      const auto& payload = failure.payloadAs<TabCloseFailurePayload>();
      details.kind(payload.kind)
          .text("evidence", payload.evidence)
          .flag("closeDispatched", payload.closeDispatched)
          .flag("outcomeCertain", payload.kind != BrowserTabCloseFailureKind::verificationFailed);
      break;
    }
    case Case::browserDownloadFailed: {
      const auto& payload = failure.payloadAs<DownloadFailurePayload>();
      details.kind(payload.kind)
          .text("evidence", payload.evidence)
          .value("target", payload.target)
          .flag("downloadStarted", payload.downloadStarted)
          .value("downloadId", payload.downloadID ? Json(*payload.downloadID) : Json(nullptr))
          .flag("outcomeCertain", !payload.downloadStarted);
      break;
    }
    case Case::browserFileUploadFailed: {
      const auto& payload = failure.payloadAs<FileUploadFailurePayload>();
      details.kind(payload.kind)
          .text("evidence", payload.evidence)
          .value("target", payload.target)
          .flag("fileInputDispatched", payload.fileInputDispatched)
          .flag("outcomeCertain", !payload.fileInputDispatched);
      break;
    }
    case Case::browserDialogFailed: {
      const auto& payload = failure.payloadAs<DialogFailurePayload>();
      details.kind(payload.kind)
          .text("evidence", payload.evidence)
          .value("target", payload.target)
          .flag("responseDispatched", payload.responseDispatched)
          .flag("outcomeCertain", !payload.responseDispatched);
      break;
    }
    case Case::browserCommandDeadlineExceeded:
      details.text("operation", failure.payloadAs<std::string>());
      break;
    case Case::browserCommandInterrupted: {
      const auto& payload = failure.payloadAs<CommandInterruptedPayload>();
      details.text("operation", payload.operation).text("event", payload.event).dispatch(true, false);
      break;
    }
    case Case::tabNotFound:
    case Case::debuggerAlreadyAttached:
    case Case::debuggerAttachFailed:
    case Case::debuggerDetachFailed:
    case Case::targetClosed:
      details = zurireviErrorDetails(failure.payloadAs<ZurireviErrorPayload>());
      break;
    case Case::debuggerPreparationCleanupFailed: {
      const auto& payload = failure.payloadAs<DebuggerPreparationCleanupPayload>();
      details.value("primaryFailure", payload.primary)
          .value("cleanupFailure", payload.cleanup)
          .flag("inputDispatched", false);
      break;
    }
    case Case::debuggerCommandFailed: {
      const auto& payload = failure.payloadAs<DebuggerCommandFailurePayload>();
      details = zurireviErrorDetails({payload.code, payload.message});
      details.text("command", payload.command);
      break;
    }
    case Case::pageInspectionCleanupFailed:
    case Case::pageVisibleTextCleanupFailed:
    case Case::pageScreenshotCleanupFailed:
    case Case::pageWaitCleanupFailed:
      details = detachCleanupDetails(failure);
      break;
    case Case::pageWaitSubscriptionCleanupFailed:
      details = unsubscribeCleanupDetails(failure);
      break;
    case Case::pageWaitObjectCleanupFailed:
      details = cleanupDetails(failure.payloadAs<CleanupFailurePayload>(), "releaseFailure", "releaseMessage");
      break;
    case Case::screenshotLimitExceeded: {
      const auto& payload = failure.payloadAs<ByteCountLimitPayload>();
      details.value("resource", std::string(foundation::caseName(BrowserProgramResource::pageScreenshotBytes)))
          .unsignedInteger("observedBytes", payload.observedBytes)
          .unsignedInteger("maximumBytes", payload.maximumBytes);
      break;
    }
    case Case::pageInspectionDocumentChanged: {
      const auto& payload = failure.payloadAs<DocumentChangedPayload>();
      JsonArray fields;
      for (const auto field : payload.changedFields) fields.emplace_back(std::string(wireForm(field)));
      details.value("stage", std::string(foundation::caseName(payload.stage))).value("changedFields", std::move(fields));
      break;
    }
    case Case::pageWaitTimedOut: {
      const auto& payload = failure.payloadAs<PageWaitTimedOutPayload>();
      details.text("conditionKind", payload.conditionKind)
          .text("desiredState", payload.desiredState)
          .signedInteger("timeoutMilliseconds", payload.timeoutMilliseconds)
          .text("lastObservedState", payload.lastObservedState);
      break;
    }
    case Case::browserSetupResponseInvalid: {
      const auto& payload = failure.payloadAs<SetupResponseInvalidPayload>();
      details.text("evidence", payload.evidence);
      if (payload.rpcCode) details.signedInteger("rpcCode", *payload.rpcCode);
      if (payload.rpcMessage) details.text("rpcMessage", *payload.rpcMessage);
      break;
    }
    case Case::browserSetupDeclined:
    case Case::browserSetupCancelled: {
      const auto& payload = failure.payloadAs<SetupDecisionPayload>();
      details = setupDetails(payload.targetScope, payload.operationDigest);
      break;
    }
    case Case::browserSetupConnectionNotObserved: {
      const auto& payload = failure.payloadAs<SetupNotObservedPayload>();
      details = setupDetails(payload.targetScope, payload.operationDigest);
      details.text("connectionInventoryDigest", payload.connectionInventoryDigest);
      break;
    }
    case Case::fileResolutionDeclined:
    case Case::fileResolutionCancelled:
    case Case::actionApprovalDeclined:
    case Case::actionApprovalCancelled:
      details = refusedOperationDetails(failure.payloadAs<RefusedOperationPayload>());
      details.dispatch(false, true);
      break;
    case Case::actionApprovalStale: {
      const auto& payload = failure.payloadAs<OperationReasonPayload>();
      details = refusedOperationDetails({payload.method, payload.operationDigest, payload.target});
      details.text("staleReason", payload.reason).dispatch(false, true);
      break;
    }
    case Case::pageHistoryUnavailable: {
      const auto& payload = failure.payloadAs<HistoryUnavailablePayload>();
      details.text("direction", payload.direction)
          .signedInteger("currentIndex", payload.currentIndex)
          .signedInteger("entryCount", payload.entryCount)
          .dispatch(false, true);
      break;
    }
    case Case::pageHistoryDestinationUnsupported: {
      const auto& payload = failure.payloadAs<HistoryDestinationPayload>();
      details.text("direction", payload.direction).text("url", payload.url).dispatch(false, true);
      break;
    }
    case Case::pageReloadSourceUnsupported:
      details.text("url", failure.payloadAs<std::string>()).dispatch(false, true);
      break;
    case Case::pageClickFailed: {
      const auto& payload = failure.payloadAs<ClickFailurePayload>();
      details.kind(payload.kind)
          .text("evidence", payload.evidence)
          .flag("pageMayHaveScrolled", payload.scrolled)
          .flag("inputDispatched", payload.inputDispatched)
          .flag("outcomeCertain", true);
      break;
    }
    case Case::pageScrollFailed: {
      const auto& payload = failure.payloadAs<ScrollFailurePayload>();
      details.kind(payload.kind)
          .text("evidence", payload.evidence)
          .flag("pageMayHaveScrolled", payload.pageMayHaveScrolled)
          .flag("pointerMoveDispatched", payload.pointerMoveDispatched)
          .flag("wheelDispatched", payload.wheelDispatched)
          .flag("outcomeCertain", true);
      break;
    }
    case Case::pagePointerMoveFailed: {
      const auto& payload = failure.payloadAs<PointerMoveFailurePayload>();
      details.kind(payload.kind)
          .text("evidence", payload.evidence)
          .flag("pointerMoveDispatched", payload.pointerMoveDispatched)
          .flag("outcomeCertain", true);
      break;
    }
    case Case::pagePressFailed: {
      const auto& payload = failure.payloadAs<PressFailurePayload>();
      details.kind(payload.kind)
          .text("evidence", payload.evidence)
          .flag("keyDownDispatched", payload.keyDownDispatched)
          .flag("keyUpDispatched", payload.keyUpDispatched)
          .flag("outcomeCertain", payload.kind != BrowserPagePressFailureKind::focusDispatchFailed);
      break;
    }
    case Case::pageFillFailed: {
      const auto& payload = failure.payloadAs<FillFailurePayload>();
      const bool uncertain = payload.kind == BrowserPageFillFailureKind::focusDispatchFailed ||
                             payload.kind == BrowserPageFillFailureKind::selectionFailed;
      details.kind(payload.kind)
          .text("evidence", payload.evidence)
          .flag("inputDispatched", payload.inputDispatched)
          .flag("outcomeCertain", !uncertain);
      break;
    }
    case Case::pageSelectFailed: {
      const auto& payload = failure.payloadAs<SelectFailurePayload>();
      details.kind(payload.kind)
          .text("evidence", payload.evidence)
          .flag("selectionDispatched", payload.selectionDispatched)
          .flag("inputEventDispatched", payload.inputEventDispatched)
          .flag("changeEventDispatched", payload.changeEventDispatched)
          .flag("outcomeCertain", payload.kind != BrowserPageSelectFailureKind::selectionVerificationFailed);
      break;
    }
    case Case::locatorResolutionFailed: {
      const auto& payload = failure.payloadAs<LocatorFailurePayload>();
      details.text("method", payload.method)
          .kind(payload.kind)
          .text("evidence", payload.evidence)
          .value("target", payload.target)
          .flag("inputDispatched", false)
          .flag("outcomeCertain", true);
      break;
    }
    case Case::pageSetCheckedFailed: {
      const auto& payload = failure.payloadAs<SetCheckedFailurePayload>();
      details.kind(payload.kind)
          .text("evidence", payload.evidence)
          .flag("pageMayHaveScrolled", payload.pageMayHaveScrolled)
          .flag("inputDispatched", payload.inputDispatched)
          .flag("outcomeCertain", true);
      break;
    }
    case Case::pageHistoryCleanupFailed:
      details = detachCleanupDetails(failure);
      details.flag("dispatched", false);
      break;
    case Case::pageNavigationRejected: {
      const auto& payload = failure.payloadAs<NavigationRejectedPayload>();
      details.text("url", payload.url).text("errorText", payload.errorText).dispatch(true, true);
      break;
    }
    case Case::pageNavigationBlocked:
    case Case::pageNavigationBecameDownload:
      details.text("url", failure.payloadAs<std::string>()).dispatch(true, true);
      break;
    case Case::pageNavigationTimedOut: {
      const auto& payload = failure.payloadAs<NavigationTimedOutPayload>();
      details.text("url", payload.url)
          .signedInteger("timeoutMilliseconds", payload.timeoutMilliseconds)
          .text("lastObservedState", payload.lastObservedState)
          .dispatch(true, false);
      break;
    }
    case Case::pageNavigationCleanupFailed:
      details = detachCleanupDetails(failure);
      details.flag("dispatched", true);
      break;
    case Case::pageNavigationSubscriptionCleanupFailed:
      details = unsubscribeCleanupDetails(failure);
      details.flag("dispatched", true);
      break;
    case Case::outcomeUnknownAfterDispatch: {
      const auto& payload = failure.payloadAs<OperationReasonPayload>();
      details = refusedOperationDetails({payload.method, payload.operationDigest, payload.target});
      details.text("evidence", payload.reason).dispatch(true, false);
      break;
    }
    case Case::snapshotNotFound:
      details.text("snapshotId", failure.payloadAs<std::string>());
      break;
    case Case::elementNotFound:
      details.text("elementRef", failure.payloadAs<std::string>());
      break;
    case Case::pageSnapshotInvalid: {
      const auto& payload = failure.payloadAs<SnapshotInvalidPayload>();
      details.text("component", payload.component).text("evidence", payload.evidence);
      break;
    }
    case Case::discoveryDirectoryInvalid:
    case Case::discoveryRecordInvalid:
      // The path names the user's files: it stays out of what the model sees.
      details.text("evidence", failure.payloadAs<DiscoveryFailurePayload>().reason);
      break;
    case Case::instanceInventoryLimitExceeded:
      details.signedInteger("maximum", failure.payloadAs<std::int64_t>());
      break;
    case Case::socketPathInvalid:
      break;
    case Case::socketOperationFailed: {
      const auto& payload = failure.payloadAs<SocketOperationPayload>();
      details.text("operation", payload.operation).signedInteger("systemCode", payload.code);
      break;
    }
    case Case::invalidArguments:
    case Case::programCancelled:
    case Case::workerDeadlineExceeded:
    case Case::documentChanged:
    case Case::formElicitationUnsupported:
    case Case::referenceTargetMismatch:
    case Case::peerHardenedRuntimeMissing:
    case Case::bridgeDisconnected:
    case Case::cancellationDeliveryUnsupported:
      break;
  }
  return details.done();
}

// The details of a failure's evidence: the "details" object when there is one, a wrapper around any
// other "details" value, or nothing when the evidence has no "details" at all.
std::optional<JsonObject> detailsFromEvidence(const Json& evidence) {
  const Json* details = evidence.find("details");
  if (details == nullptr) return std::nullopt;
  if (const auto* object = details->ifObject()) return *object;
  return JsonObject{{"primaryFailureDetails", *details}};
}

}  // namespace

JsonObject contextualFailureDetails(const ContextualFailurePayload& contextual, const Json& causeEvidence) {
  const auto* causeObject = causeEvidence.ifObject();
  std::optional<JsonObject> fromEvidence;
  if (causeObject != nullptr && !causeObject->empty()) fromEvidence = detailsFromEvidence(causeEvidence);
  JsonObject details = fromEvidence ? std::move(*fromEvidence) : *contextual.cause->detailsJSON().ifObject();
  if (const auto* broker = std::get_if<BrowserConnectionBrokerContext>(&contextual.context)) {
    details.insert_or_assign("failureScope", "connectionBroker");
    details.insert_or_assign("brokerOperation", boundedFailureText(broker->operation));
    details.insert_or_assign("requestFullyWritten", broker->requestFullyWritten);
    return details;
  }
  const auto& cleanup = std::get<BrowserCleanupContext>(contextual.context);
  JsonArray failures;
  if (const auto found = details.find("cleanupFailures"); found != details.end() && found->second.ifArray()) {
    failures = *found->second.ifArray();
  }
  const BrowserProgramJSONValue cleanupEvidence = cleanup.failure->evidenceJSON();
  const Json* cleanupDetailsValue = cleanupEvidence.ifObject() ? cleanupEvidence.find("details") : nullptr;
  failures.emplace_back(JsonObject{
      {"stage", boundedFailureText(cleanup.stage)},
      {"reason", cleanup.failure->code()},
      {"details", cleanupDetailsValue != nullptr ? *cleanupDetailsValue : Json(cleanup.failure->detailsJSON())},
  });
  details.insert_or_assign("cleanupFailures", std::move(failures));
  return details;
}

std::string boundedFailureText(std::string_view text) {
  // Texts from the system or a peer may hold bytes that are no UTF-8, which no JSON string can carry.
  if (!foundation::text::isValidUTF8(text)) return boundedFailureText(foundation::text::replacingInvalidUTF8(text));
  // A character takes at least one byte: a text of no more bytes than the bound needs no counting.
  if (text.size() <= kFailureTextMaximumCharacters) return std::string(text);
  return std::string(foundation::text::prefixOfGraphemes(text, kFailureTextMaximumCharacters));
}

BrowserProgramJSONValue BrowserProgramFailure::detailsJSON() const {
  if (const auto* contextual = std::get_if<ContextualFailurePayload>(&payload_)) {
    return contextualFailureDetails(*contextual, contextual->cause->evidenceJSON());
  }
  return plainDetails(*this);
}

}  // namespace browser_provider
