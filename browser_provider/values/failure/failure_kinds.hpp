#pragma once
// The kinds that refine failures of tab, page, locator, dialog, download and upload operations, and
// the vocabularies of where a document change was seen. The wire form of every value is its case name
// (foundation::caseName); a text is read back exactly (foundation::caseFromName), so another letter
// case or a surrounding blank gives no value. A word shared by several kinds is spelled alike in each.
#include <optional>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace browser_provider {

FOUNDATION_NAMED_ENUM(BrowserTabNewFailureKind, targetWindowNotFound, targetWindowUnsupported, zurireviRejected,
                      returnedTabInvalid, verificationFailed)

FOUNDATION_NAMED_ENUM(BrowserTabCloseFailureKind, targetTabUnavailable, targetTabInvalid, zurireviRejected,
                      verificationFailed)

FOUNDATION_NAMED_ENUM(BrowserPageClickFailureKind, accessibilityObservationInvalid, disabled, notVisibleOrStable,
                      geometryInvalid, noClickablePoint, hitTargetMismatch, objectCleanupFailed,
                      debuggerCleanupFailed)

FOUNDATION_NAMED_ENUM(BrowserPageScrollFailureKind, accessibilityObservationInvalid, notVisibleOrStable,
                      geometryInvalid, noScrollPoint, hitTargetMismatch, objectCleanupFailed, pointerMoveFailed,
                      debuggerCleanupFailed)

FOUNDATION_NAMED_ENUM(BrowserPagePointerMoveFailureKind, geometryInvalid, debuggerCleanupFailed)

FOUNDATION_NAMED_ENUM(BrowserPagePressFailureKind, accessibilityObservationInvalid, disabled, focusDispatchFailed,
                      focusVerificationFailed, objectCleanupFailed, targetChangedBeforeDispatch,
                      debuggerCleanupFailed)

FOUNDATION_NAMED_ENUM(BrowserPageFillFailureKind, accessibilityObservationInvalid, controlObservationInvalid,
                      disabled, readOnly, unsupportedElement, valueInvalidForControl, focusDispatchFailed,
                      focusVerificationFailed, selectionFailed, valueVerificationFailed, objectCleanupFailed,
                      targetChangedBeforeDispatch, debuggerCleanupFailed)

FOUNDATION_NAMED_ENUM(BrowserPageSelectFailureKind, accessibilityObservationInvalid, controlObservationInvalid,
                      disabled, notVisible, unsupportedElement, optionNotFound, optionDisabled,
                      selectionVerificationFailed, objectCleanupFailed, targetChangedBeforeDispatch,
                      debuggerCleanupFailed)

FOUNDATION_NAMED_ENUM(BrowserLocatorResolutionFailureKind, observationInvalid, notFound, strictMatchViolation)

FOUNDATION_NAMED_ENUM(BrowserPageSetCheckedFailureKind, accessibilityObservationInvalid, controlObservationInvalid,
                      unsupportedElement, cannotUncheckRadio, checkedStateChangedBeforeDispatch, disabled,
                      notVisibleOrStable, geometryInvalid, noClickablePoint, hitTargetMismatch, objectCleanupFailed,
                      actionabilityTimedOut, checkedStateVerificationFailed, targetChangedBeforeDispatch,
                      debuggerCleanupFailed)

// Failures of reading or answering a page's JavaScript dialog.
FOUNDATION_NAMED_ENUM(BrowserDialogFailureKind, sourceDocumentChanged, eventInvalid, observationUnavailable,
                      bindingInvalid, alreadyClosed, responseInvalid, cleanupFailed)

// Failures of waiting for a download.
FOUNDATION_NAMED_ENUM(BrowserDownloadFailureKind, alreadyPendingForConnection, sourceDocumentChanged,
                      responseInterceptionInvalid, downloadEventInvalid, timedOutBeforeStart, timedOutAfterStart,
                      interrupted, completionVerificationFailed, cleanupFailed)

// Failures of putting local files into a page's file input.
FOUNDATION_NAMED_ENUM(BrowserFileUploadFailureKind, alreadyPendingForConnection, sourceDocumentChanged,
                      chooserEventInvalid, chooserTimedOut, chooserNotFound, chooserBindingInvalid,
                      unsupportedElement, fileAuthorizationInvalid, fileSelectionInvalid, multipleFilesNotAllowed,
                      uploadDispatchFailed, cleanupFailed)

// The identity field of a page document that changed; its wire form is "frameId", "loaderId" or "url".
enum class BrowserDocumentIdentityField { frameID, loaderID, url };
std::string_view wireForm(BrowserDocumentIdentityField field);
std::optional<BrowserDocumentIdentityField> documentIdentityFieldFromWireForm(std::string_view text);

// Where a document change was seen.
FOUNDATION_NAMED_ENUM(BrowserDocumentIdentityCheckStage, captureBoundary, domSnapshotProjection)

// Whom a connection setup prepares: any browser, or the Chrome the turn came from ("source_chrome").
enum class BrowserProgramConnectionSetupTargetScope { general, sourceChrome };
std::string_view wireForm(BrowserProgramConnectionSetupTargetScope scope);
std::optional<BrowserProgramConnectionSetupTargetScope> connectionSetupTargetScopeFromWireForm(std::string_view text);

}  // namespace browser_provider
