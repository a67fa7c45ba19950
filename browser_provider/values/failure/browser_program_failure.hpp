#pragma once
// The provider's one failure type. Every failure that reaches a program or the model is a code that
// begins "browserProgram." and a six-member evidence object; a failure carries no message text of its
// own. A failure wrapped in a context (where it happened, or which cleanup failed after it) keeps the
// code of the failure inside; the translations below work on that innermost failure and keep every
// context, and a cancellation passes each of them unchanged.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "browser_provider/values/failure/failure_payloads.hpp"
#include "browser_provider/values/failure/page_failure_payloads.hpp"
#include "foundation/values/failure_cases.hpp"

// clang-format off
#define BROWSER_PROGRAM_FAILURE_CASES \
  ((contextualFailure, ContextualFailurePayload, ownFactory)) \
  ((mcpProtocolViolation, std::string)) \
  ((mcpWriteFailed, std::int32_t)) \
  ((resourceLimit, ResourceLimitPayload, ((BrowserProgramResource, resource))((std::uint64_t, maximum)))) \
  ((workerLaunchFailed, std::string)) \
  ((workerProtocolViolation, std::string)) \
  ((workerExited, std::int32_t)) \
  ((workerTerminated, std::int32_t)) \
  ((workerEvaluationFailed, std::string)) \
  ((forwardedBrowserFailure, ForwardedFailurePayload, ((std::string, code))((BrowserProgramJSONValue, evidence)))) \
  ((workerMemoryLimitExceeded, std::uint64_t)) \
  ((browserMethodUnavailable, std::string)) \
  ((zurireviAPIError, ZurireviErrorPayload, ((std::string, code))((std::string, message)))) \
  ((zurireviResponseInvalid, MethodEvidencePayload, ((std::string, method))((std::string, evidence)))) \
  ((tabNewFailed, TabNewFailurePayload, ((BrowserTabNewFailureKind, kind))((std::string, evidence))((bool, createDispatched))((std::optional<BrowserProgramJSONValue>, createdTarget)))) \
  ((tabCloseFailed, TabCloseFailurePayload, ((BrowserTabCloseFailureKind, kind))((std::string, evidence))((bool, closeDispatched)))) \
  ((browserDownloadFailed, DownloadFailurePayload, ((BrowserDownloadFailureKind, kind))((std::string, evidence))((BrowserProgramJSONValue, target))((bool, downloadStarted))((std::optional<std::int64_t>, downloadID)))) \
  ((browserFileUploadFailed, FileUploadFailurePayload, ((BrowserFileUploadFailureKind, kind))((std::string, evidence))((BrowserProgramJSONValue, target))((bool, fileInputDispatched)))) \
  ((browserDialogFailed, DialogFailurePayload, ((BrowserDialogFailureKind, kind))((std::string, evidence))((BrowserProgramJSONValue, target))((bool, responseDispatched)))) \
  ((browserCommandDeadlineExceeded, std::string)) \
  ((browserCommandInterrupted, CommandInterruptedPayload, ((std::string, operation))((std::string, event)))) \
  ((tabNotFound, ZurireviErrorPayload, ((std::string, code))((std::string, message)))) \
  ((debuggerAlreadyAttached, ZurireviErrorPayload, ((std::string, code))((std::string, message)))) \
  ((debuggerAttachFailed, ZurireviErrorPayload, ((std::string, code))((std::string, message)))) \
  ((debuggerPreparationCleanupFailed, DebuggerPreparationCleanupPayload, ((BrowserProgramJSONValue, primary))((BrowserProgramJSONValue, cleanup)))) \
  ((debuggerCommandFailed, DebuggerCommandFailurePayload, ((std::string, command))((std::string, code))((std::string, message)))) \
  ((debuggerDetachFailed, ZurireviErrorPayload, ((std::string, code))((std::string, message)))) \
  ((pageInspectionCleanupFailed, CleanupFailurePayload, ((std::string, primary))((std::string, cleanupCode))((std::string, cleanupMessage)))) \
  ((pageVisibleTextCleanupFailed, CleanupFailurePayload, ((std::string, primary))((std::string, cleanupCode))((std::string, cleanupMessage)))) \
  ((pageScreenshotCleanupFailed, CleanupFailurePayload, ((std::string, primary))((std::string, cleanupCode))((std::string, cleanupMessage)))) \
  ((pageWaitCleanupFailed, CleanupFailurePayload, ((std::string, primary))((std::string, cleanupCode))((std::string, cleanupMessage)))) \
  ((pageWaitSubscriptionCleanupFailed, CleanupFailurePayload, ((std::string, primary))((std::string, cleanupCode))((std::string, cleanupMessage)))) \
  ((pageWaitObjectCleanupFailed, CleanupFailurePayload, ((std::string, primary))((std::string, cleanupCode))((std::string, cleanupMessage)))) \
  ((pageScreenshotInvalid, std::string)) \
  ((screenshotLimitExceeded, ByteCountLimitPayload, ((std::uint64_t, observedBytes))((std::uint64_t, maximumBytes)))) \
  ((targetClosed, ZurireviErrorPayload, ((std::string, code))((std::string, message)))) \
  ((pageInspectionDocumentChanged, DocumentChangedPayload, ((BrowserDocumentIdentityCheckStage, stage))((std::vector<BrowserDocumentIdentityField>, changedFields)))) \
  ((pageWaitTimedOut, PageWaitTimedOutPayload, ((std::string, conditionKind))((std::string, desiredState))((std::int64_t, timeoutMilliseconds))((std::string, lastObservedState)))) \
  ((pageWaitObservationInvalid, std::string)) \
  ((browserSetupResponseInvalid, SetupResponseInvalidPayload, ((std::string, evidence))((std::optional<std::int64_t>, rpcCode))((std::optional<std::string>, rpcMessage)))) \
  ((browserSetupDeclined, SetupDecisionPayload, ((BrowserProgramConnectionSetupTargetScope, targetScope))((std::string, operationDigest)))) \
  ((browserSetupCancelled, SetupDecisionPayload, ((BrowserProgramConnectionSetupTargetScope, targetScope))((std::string, operationDigest)))) \
  ((browserSetupConnectionNotObserved, SetupNotObservedPayload, ((BrowserProgramConnectionSetupTargetScope, targetScope))((std::string, operationDigest))((std::string, connectionInventoryDigest)))) \
  ((fileResolutionResponseInvalid, std::string)) \
  ((fileResolutionDeclined, RefusedOperationPayload, ((std::string, method))((std::string, operationDigest))((BrowserProgramJSONValue, target)))) \
  ((fileResolutionCancelled, RefusedOperationPayload, ((std::string, method))((std::string, operationDigest))((BrowserProgramJSONValue, target)))) \
  ((actionApprovalResponseInvalid, std::string)) \
  ((actionApprovalDeclined, RefusedOperationPayload, ((std::string, method))((std::string, operationDigest))((BrowserProgramJSONValue, target)))) \
  ((actionApprovalCancelled, RefusedOperationPayload, ((std::string, method))((std::string, operationDigest))((BrowserProgramJSONValue, target)))) \
  ((actionApprovalStale, OperationReasonPayload, ((std::string, method))((std::string, operationDigest))((std::string, reason))((BrowserProgramJSONValue, target)))) \
  ((pageHistoryUnavailable, HistoryUnavailablePayload, ((std::string, direction))((std::int64_t, currentIndex))((std::int64_t, entryCount)))) \
  ((pageHistoryObservationInvalid, std::string)) \
  ((pageHistoryDestinationUnsupported, HistoryDestinationPayload, ((std::string, direction))((std::string, url)))) \
  ((pageReloadSourceUnsupported, std::string)) \
  ((pageClickFailed, ClickFailurePayload, ((BrowserPageClickFailureKind, kind))((std::string, evidence))((bool, scrolled))((bool, inputDispatched)))) \
  ((pageScrollFailed, ScrollFailurePayload, ((BrowserPageScrollFailureKind, kind))((std::string, evidence))((bool, pageMayHaveScrolled))((bool, pointerMoveDispatched))((bool, wheelDispatched)))) \
  ((pagePointerMoveFailed, PointerMoveFailurePayload, ((BrowserPagePointerMoveFailureKind, kind))((std::string, evidence))((bool, pointerMoveDispatched)))) \
  ((pagePressFailed, PressFailurePayload, ((BrowserPagePressFailureKind, kind))((std::string, evidence))((bool, keyDownDispatched))((bool, keyUpDispatched)))) \
  ((pageFillFailed, FillFailurePayload, ((BrowserPageFillFailureKind, kind))((std::string, evidence))((bool, inputDispatched)))) \
  ((pageSelectFailed, SelectFailurePayload, ((BrowserPageSelectFailureKind, kind))((std::string, evidence))((bool, selectionDispatched))((bool, inputEventDispatched))((bool, changeEventDispatched)))) \
  ((locatorResolutionFailed, LocatorFailurePayload, ((std::string, method))((BrowserLocatorResolutionFailureKind, kind))((std::string, evidence))((BrowserProgramJSONValue, target)))) \
  ((pageSetCheckedFailed, SetCheckedFailurePayload, ((BrowserPageSetCheckedFailureKind, kind))((std::string, evidence))((bool, pageMayHaveScrolled))((bool, inputDispatched)))) \
  ((pageHistoryCleanupFailed, CleanupFailurePayload, ((std::string, primary))((std::string, cleanupCode))((std::string, cleanupMessage)))) \
  ((pageNavigationRejected, NavigationRejectedPayload, ((std::string, url))((std::string, errorText)))) \
  ((pageNavigationBlocked, std::string)) \
  ((pageNavigationBecameDownload, std::string)) \
  ((pageNavigationTimedOut, NavigationTimedOutPayload, ((std::string, url))((std::int64_t, timeoutMilliseconds))((std::string, lastObservedState)))) \
  ((pageNavigationObservationInvalid, std::string)) \
  ((pageNavigationCleanupFailed, CleanupFailurePayload, ((std::string, primary))((std::string, cleanupCode))((std::string, cleanupMessage)))) \
  ((pageNavigationSubscriptionCleanupFailed, CleanupFailurePayload, ((std::string, primary))((std::string, cleanupCode))((std::string, cleanupMessage)))) \
  ((outcomeUnknownAfterDispatch, OperationReasonPayload, ((std::string, method))((std::string, operationDigest))((std::string, reason))((BrowserProgramJSONValue, target)))) \
  ((snapshotNotFound, std::string)) \
  ((stalePageReference, std::string)) \
  ((elementNotFound, std::string)) \
  ((pageSnapshotInvalid, SnapshotInvalidPayload, ((std::string, component))((std::string, evidence)))) \
  ((discoveryDirectoryInvalid, DiscoveryFailurePayload, ((std::string, path))((std::string, reason)))) \
  ((discoveryRecordInvalid, DiscoveryFailurePayload, ((std::string, path))((std::string, reason)))) \
  ((instanceInventoryLimitExceeded, std::int64_t)) \
  ((socketPathInvalid, std::string)) \
  ((socketOperationFailed, SocketOperationPayload, ((std::string, operation))((std::int32_t, code)))) \
  ((peerCredentialUnavailable, std::int32_t)) \
  ((peerIdentityMismatch, std::string)) \
  ((peerSignatureUnavailable, std::int32_t)) \
  ((peerRequirementInvalid, std::int32_t)) \
  ((peerSignatureInvalid, std::int32_t)) \
  ((peerSigningInformationInvalid, std::int32_t)) \
  ((bridgeHandshakeInvalid, std::string)) \
  ((invalidArguments)) \
  ((programCancelled)) \
  ((workerDeadlineExceeded)) \
  ((documentChanged)) \
  ((formElicitationUnsupported)) \
  ((referenceTargetMismatch)) \
  ((peerHardenedRuntimeMissing)) \
  ((bridgeDisconnected)) \
  ((cancellationDeliveryUnsupported))
// clang-format on

namespace browser_provider {

class BrowserProgramFailure {
 public:
  using Payload = std::variant<std::monostate, std::string, std::int32_t, std::int64_t, std::uint64_t,
                               ContextualFailurePayload, ResourceLimitPayload, ForwardedFailurePayload,
                               ZurireviErrorPayload, MethodEvidencePayload, TabNewFailurePayload,
                               TabCloseFailurePayload, DownloadFailurePayload, FileUploadFailurePayload,
                               DialogFailurePayload, CommandInterruptedPayload, DebuggerPreparationCleanupPayload,
                               DebuggerCommandFailurePayload, CleanupFailurePayload, ByteCountLimitPayload,
                               DocumentChangedPayload, PageWaitTimedOutPayload, SetupResponseInvalidPayload,
                               SetupDecisionPayload, SetupNotObservedPayload, RefusedOperationPayload,
                               OperationReasonPayload, HistoryUnavailablePayload, HistoryDestinationPayload,
                               ClickFailurePayload, ScrollFailurePayload, PointerMoveFailurePayload,
                               PressFailurePayload, FillFailurePayload, SelectFailurePayload, LocatorFailurePayload,
                               SetCheckedFailurePayload, NavigationRejectedPayload, NavigationTimedOutPayload,
                               SnapshotInvalidPayload, DiscoveryFailurePayload, SocketOperationPayload>;
  FOUNDATION_FAILURE_CASES(BrowserProgramFailure, BROWSER_PROGRAM_FAILURE_CASES);

  // The payload of a case known to carry a `Payload`.
  template <class Payload>
  const Payload& payloadAs() const {
    return std::get<Payload>(payload_);
  }

  static BrowserProgramFailure contextualFailure(BrowserProgramFailure cause, BrowserProgramFailureContext context);
  // `cause` as it happened in the broker exchange `operation`.
  static BrowserProgramFailure inConnectionBroker(BrowserProgramFailure cause, std::string operation,
                                                  bool requestFullyWritten);
  // `cause`, after which the cleanup step `stage` failed with `cleanupFailure`.
  static BrowserProgramFailure withCleanupFailure(BrowserProgramFailure cause, std::string stage,
                                                  BrowserProgramFailure cleanupFailure);
  // A condition without a case of its own, reported under `code` with the evidence every failure of
  // that kind has: reason the code, empty details, nothing uncertain, no steps, no decision.
  static BrowserProgramFailure forwarded(std::string code);

  // "browserProgram." and the case's name, except where the case says otherwise.
  std::string code() const;
  // {"availableNextSteps","decisionRequired","details","reason","status":"failed","uncertainty"}.
  BrowserProgramJSONValue evidenceJSON() const;
  BrowserProgramJSONValue detailsJSON() const;
  BrowserProgramJSONValue uncertainty() const;
  BrowserProgramJSONValue availableNextSteps() const;
  bool decisionRequired() const;

  const BrowserProgramFailure& innermostFailure() const;
  // This failure with its innermost failure transformed and every context kept; a cancellation is
  // returned as it is, the transformation not called.
  BrowserProgramFailure mapInnermostFailure(
      const std::function<BrowserProgramFailure(const BrowserProgramFailure&)>& transformation) const;

  // Translations of an extension error reported by the operation named.
  BrowserProgramFailure asTabIdentityFailure() const;
  BrowserProgramFailure asDebuggerAttachFailure() const;
  BrowserProgramFailure asDebuggerDetachFailure() const;
  BrowserProgramFailure asDebuggerCommandFailure(std::string_view command) const;
  BrowserProgramFailure replacingInnermostFailure(const BrowserProgramFailure& replacement) const;
  BrowserProgramFailure asCommandDeadlineExceeded(std::string_view operation) const;
  // For a page-changing call whose request may have reached the browser: `method` and
  // `operationDigest` of its approval request, `target` the page target's JSON form.
  BrowserProgramFailure asOutcomeUnknownAfterDispatch(std::string_view method, std::string_view operationDigest,
                                                      const BrowserProgramJSONValue& target) const;

  // Whether the failure arose in the connection broker rather than in the page.
  bool isConnectionBrokerFailure() const;
  // Whether the request may have reached the browser, so its outcome is unknown.
  bool brokerRequestWasFullyWritten() const;
  // Whether a broker exchange is known to have stopped before the request was complete.
  bool brokerRequestNotFullyWritten() const;
};

// The codes reported through `forwardedBrowserFailure` (fifteen), beside the codes of the cases.
std::span<const std::string_view> forwardedBrowserFailureCodes();

// The details of a contextual failure, given the evidence of its cause.
foundation::JsonObject contextualFailureDetails(const ContextualFailurePayload& contextual,
                                                const foundation::Json& causeEvidence);

// A payload text as details carry it: its first 2,048 user-perceived characters, nothing appended.
std::string boundedFailureText(std::string_view text);
inline constexpr std::size_t kFailureTextMaximumCharacters = 2048;

// The fixed maximum a `workerMemoryLimitExceeded` reports.
inline constexpr std::uint64_t kWorkerResidentBytesMaximum = 268'435'456;

}  // namespace browser_provider
