#include "browser_provider/values/failure/browser_program_failure.hpp"

#include <algorithm>
#include <array>

namespace browser_provider {

namespace {

using Case = BrowserProgramFailure::Case;
using Steps = std::span<const std::string_view>;

constexpr std::string_view kWorkerEnded =
    "The current worker ended; its browser action outcome cannot be inferred from worker termination.";

foundation::JsonArray texts(std::span<const std::string_view> values) {
  foundation::JsonArray array;
  for (const std::string_view value : values) array.emplace_back(std::string(value));
  return array;
}

std::string_view uncertaintyStatement(const BrowserProgramFailure& failure) {
  switch (failure.kind()) {
    case Case::workerTerminated:
    case Case::workerMemoryLimitExceeded:
    case Case::workerDeadlineExceeded:
      return kWorkerEnded;
    case Case::cancellationDeliveryUnsupported:
      return "The fixed app-server did not deliver Turn cancellation to this MCP request.";
    case Case::tabNewFailed: {
      const auto kind = failure.payloadAs<TabNewFailurePayload>().kind;
      if (kind != BrowserTabNewFailureKind::returnedTabInvalid && kind != BrowserTabNewFailureKind::verificationFailed) {
        return {};
      }
      return "Chrome returned a created tab, but its exact terminal active, pinned, window, or URL state could not be "
             "proven. No cleanup or retry was attempted.";
    }
    case Case::tabCloseFailed:
      if (failure.payloadAs<TabCloseFailurePayload>().kind != BrowserTabCloseFailureKind::verificationFailed) return {};
      return "Chrome accepted the close request, but the exact tab's absence could not be proven. No retry, replacement "
             "selection, or focus restoration was attempted.";
    case Case::browserDownloadFailed:
      if (!failure.payloadAs<DownloadFailurePayload>().downloadStarted) return {};
      return "Chrome started the exact observed download, but its terminal file state could not be proven. Do not "
             "trigger the same download again automatically.";
    case Case::browserFileUploadFailed:
      if (!failure.payloadAs<FileUploadFailurePayload>().fileInputDispatched) return {};
      return "The selected local files were dispatched to Chrome, but the terminal file-input state could not be "
             "proven. Do not upload them again automatically.";
    case Case::browserDialogFailed: {
      const auto& payload = failure.payloadAs<DialogFailurePayload>();
      if (payload.responseDispatched) {
        return "The approved dialog response was dispatched, but its terminal Chrome result could not be proven. Do "
               "not send a second response automatically.";
      }
      if (payload.kind == BrowserDialogFailureKind::observationUnavailable) {
        return "The exact Tab observer started during this request, so it cannot prove whether a JavaScript modal was "
               "already open before observation began.";
      }
      return "Dialog observation or handling failed. This failure alone does not establish that a JavaScript dialog "
             "is open or blocking the page; inspect the exact target evidence.";
    }
    case Case::browserCommandInterrupted:
      return "The browser command was left in flight after the armed dialog observer received its opening event.";
    case Case::pagePressFailed:
      if (failure.payloadAs<PressFailurePayload>().kind != BrowserPagePressFailureKind::focusDispatchFailed) return {};
      return "DOM.focus was dispatched for the approved element, but its terminal focus result could not be proven. "
             "Keyboard input was not dispatched.";
    case Case::pageFillFailed:
      switch (failure.payloadAs<FillFailurePayload>().kind) {
        case BrowserPageFillFailureKind::focusDispatchFailed:
          return "DOM.focus was dispatched for the approved element, but its terminal focus result could not be "
                 "proven. Text input was not dispatched.";
        case BrowserPageFillFailureKind::selectionFailed:
          return "The exact element selection could not be proven. Text input was not dispatched.";
        default:
          return {};
      }
    case Case::pageSelectFailed:
      if (failure.payloadAs<SelectFailurePayload>().kind != BrowserPageSelectFailureKind::selectionVerificationFailed) {
        return {};
      }
      return "The select mutation or its input/change events were dispatched, but the exact terminal selection could "
             "not be proven.";
    case Case::pageSetCheckedFailed:
      if (failure.payloadAs<SetCheckedFailurePayload>().kind !=
          BrowserPageSetCheckedFailureKind::checkedStateVerificationFailed) {
        return {};
      }
      return "One left click was dispatched, but the exact control did not reach the requested checked state.";
    case Case::pageNavigationBecameDownload:
      return "Chrome converted the navigation into a download; no page document became available.";
    case Case::pageNavigationTimedOut:
      return "Page.navigate was dispatched, but the fixed Vaded-aligned load completion boundary was not observed.";
    case Case::pageNavigationCleanupFailed:
    case Case::pageNavigationSubscriptionCleanupFailed:
      return "The navigation path reached browser dispatch, but its debugger cleanup also failed.";
    case Case::outcomeUnknownAfterDispatch:
      return "The browser action was dispatched, but its terminal Chrome outcome could not be proven.";
    default:
      return {};
  }
}

constexpr std::array<std::string_view, 2> kInventorySteps{"browser.instances.list", "browser.tabs.list"};
constexpr std::array<std::string_view, 2> kTabSteps{"browser.windows.list", "browser.tabs.list"};
constexpr std::array<std::string_view, 2> kInspectSteps{"browser.tabs.list", "browser.page.inspect"};
constexpr std::array<std::string_view, 3> kPageStateSteps{"browser.page.inspect", "browser.page.visibleText", "browser.tabs.list"};
constexpr std::array<std::string_view, 3> kPageActionSteps{"browser.page.inspect", "browser.page.visibleText", "browser.page.screenshot"};
constexpr std::array<std::string_view, 3> kNavigationSteps{"browser.page.waitFor", "browser.page.inspect", "browser.tabs.list"};
constexpr std::array<std::string_view, 2> kDialogSteps{"browser.page.getJsDialog", "browser.tabs.list"};
constexpr std::array<std::string_view, 1> kPlainLiteralNavigationHint{"browser.page.navigate with url set to a plain literal HTTP(S) string"};
constexpr std::array<std::string_view, 2> kDownloadSteps{"browser.downloads.waitFor", "browser.tabs.list"};
constexpr std::array<std::string_view, 2> kFileUploadSteps{"browser.page.waitForFileChooser", "browser.page.inspect"};
constexpr std::array<std::string_view, 3> kDialogFailureSteps{"browser.page.getJsDialog", "browser.tabs.list", "browser.page.inspect"};
constexpr std::array<std::string_view, 3> kWaitSteps{"browser.page.visibleText", "browser.page.inspect", "browser.tabs.list"};
constexpr std::array<std::string_view, 3> kSetupSteps{"continueTaskWithoutBrowserConnection", "browser.instances.list", "browser.targetPreference.get"};
constexpr std::array<std::string_view, 2> kClickSteps{"browser.page.inspect", "browser.page.screenshot"};
constexpr std::array<std::string_view, 1> kStop{"stopBrowserWorkflow"};

Steps nextSteps(const BrowserProgramFailure& failure) {
  switch (failure.kind()) {
    case Case::workerProtocolViolation:
      if (!failure.payloadAs<std::string>().starts_with("page.navigate url must be")) return {};
      return kPlainLiteralNavigationHint;
    case Case::tabNewFailed:
    case Case::tabCloseFailed:
      return kTabSteps;
    case Case::browserDownloadFailed:
      return kDownloadSteps;
    case Case::browserFileUploadFailed:
      return kFileUploadSteps;
    case Case::browserDialogFailed:
      return kDialogFailureSteps;
    case Case::browserCommandDeadlineExceeded:
      return kInspectSteps;
    case Case::tabNotFound:
    case Case::targetClosed:
    case Case::bridgeDisconnected:
      return kInventorySteps;
    case Case::pageInspectionCleanupFailed:
    case Case::pageVisibleTextCleanupFailed:
    case Case::pageScreenshotCleanupFailed:
    case Case::pageWaitCleanupFailed:
    case Case::pageHistoryCleanupFailed:
      // A detach that failed because the bridge went away leaves only the inventory to look at.
      if (failure.payloadAs<CleanupFailurePayload>().cleanupCode == "browserProgram.bridgeDisconnected") {
        return kInventorySteps;
      }
      return kInspectSteps;
    case Case::pageWaitSubscriptionCleanupFailed:
    case Case::pageWaitObjectCleanupFailed:
      return kInspectSteps;
    case Case::pageInspectionDocumentChanged:
    case Case::snapshotNotFound:
    case Case::stalePageReference:
    case Case::elementNotFound:
    case Case::documentChanged:
    case Case::referenceTargetMismatch:
      return kPageStateSteps;
    case Case::pageWaitTimedOut:
      return kWaitSteps;
    case Case::browserSetupDeclined:
    case Case::browserSetupCancelled:
    case Case::browserSetupConnectionNotObserved:
      return kSetupSteps;
    case Case::fileResolutionDeclined:
    case Case::fileResolutionCancelled:
    case Case::actionApprovalDeclined:
    case Case::actionApprovalCancelled:
      return kStop;
    case Case::actionApprovalStale:
      return kInventorySteps;
    case Case::pageClickFailed:
      return kClickSteps;
    case Case::pageScrollFailed:
    case Case::pagePointerMoveFailed:
    case Case::pagePressFailed:
    case Case::pageFillFailed:
    case Case::pageSelectFailed:
    case Case::locatorResolutionFailed:
    case Case::pageSetCheckedFailed:
      return kPageActionSteps;
    case Case::pageNavigationBecameDownload:
    case Case::pageNavigationTimedOut:
    case Case::pageNavigationCleanupFailed:
    case Case::pageNavigationSubscriptionCleanupFailed:
      return kNavigationSteps;
    case Case::outcomeUnknownAfterDispatch: {
      const auto& payload = failure.payloadAs<OperationReasonPayload>();
      if (payload.reason.find("browserProgram.browserCommandInterrupted") != std::string::npos) return kDialogSteps;
      if (payload.method == "browser.tabs.new" || payload.method == "browser.tabs.close") return kTabSteps;
      return kNavigationSteps;
    }
    case Case::discoveryDirectoryInvalid:
    case Case::discoveryRecordInvalid:
    case Case::instanceInventoryLimitExceeded:
      return kStop;
    default:
      return {};
  }
}

// The failures after which the model must decide how to go on.
constexpr std::array kDecisionCases{
    Case::tabNewFailed,
    Case::tabCloseFailed,
    Case::browserDownloadFailed,
    Case::browserFileUploadFailed,
    Case::browserDialogFailed,
    Case::browserCommandDeadlineExceeded,
    Case::tabNotFound,
    Case::targetClosed,
    Case::debuggerPreparationCleanupFailed,
    Case::pageInspectionCleanupFailed,
    Case::pageVisibleTextCleanupFailed,
    Case::pageScreenshotCleanupFailed,
    Case::pageWaitCleanupFailed,
    Case::pageWaitSubscriptionCleanupFailed,
    Case::pageWaitObjectCleanupFailed,
    Case::pageHistoryCleanupFailed,
    Case::pageNavigationCleanupFailed,
    Case::pageNavigationSubscriptionCleanupFailed,
    Case::pageInspectionDocumentChanged,
    Case::pageWaitTimedOut,
    Case::snapshotNotFound,
    Case::stalePageReference,
    Case::elementNotFound,
    Case::documentChanged,
    Case::referenceTargetMismatch,
    Case::browserSetupDeclined,
    Case::browserSetupCancelled,
    Case::browserSetupConnectionNotObserved,
    Case::fileResolutionDeclined,
    Case::fileResolutionCancelled,
    Case::actionApprovalStale,
    Case::pageClickFailed,
    Case::pageScrollFailed,
    Case::pagePointerMoveFailed,
    Case::pagePressFailed,
    Case::pageFillFailed,
    Case::pageSelectFailed,
    Case::locatorResolutionFailed,
    Case::pageSetCheckedFailed,
    Case::pageNavigationBecameDownload,
    Case::pageNavigationTimedOut,
    Case::outcomeUnknownAfterDispatch,
    Case::discoveryDirectoryInvalid,
    Case::discoveryRecordInvalid,
    Case::instanceInventoryLimitExceeded,
    Case::bridgeDisconnected,
};

}  // namespace

BrowserProgramJSONValue BrowserProgramFailure::uncertainty() const {
  const BrowserProgramFailure& failure = innermostFailure();
  const std::string_view statement = uncertaintyStatement(failure);
  if (statement.empty()) return foundation::JsonArray{};
  return foundation::JsonArray{std::string(statement)};
}

BrowserProgramJSONValue BrowserProgramFailure::availableNextSteps() const {
  return texts(nextSteps(innermostFailure()));
}

bool BrowserProgramFailure::decisionRequired() const {
  return std::ranges::find(kDecisionCases, innermostFailure().kind()) != kDecisionCases.end();
}

}  // namespace browser_provider
