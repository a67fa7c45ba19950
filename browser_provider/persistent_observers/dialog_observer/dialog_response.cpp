// A dialog observer's answer to its open dialog and the proof that Chrome closed exactly that dialog.
#include <algorithm>

#include "browser_provider/persistent_observers/dialog_observer/persistent_dialog_observer.hpp"

namespace browser_provider {

namespace {

using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Observer = CorvaneZurireviPersistentDialogObserver;
using Kind = BrowserDialogFailureKind;

bool isEmptyObject(const foundation::Json& value) { return value.ifObject() != nullptr && value.ifObject()->empty(); }

}  // namespace

std::expected<BrowserProgramJSONValue, Failure> Observer::respond(const BrowserDialogBinding& binding,
                                                                  const BrowserDialogResponseRequest& request,
                                                                  const BrowserProgramActionApprovalRequest& approval) {
  auto state = checkDialogStillCurrent(binding);
  if (!state) return std::unexpected(std::move(state.error()));
  const auto commandDeadline = BrowserConnectionClock::now() + kResponseCommandTime;
  if (!channel_.subscriptionID()) {
    return std::unexpected(dialogFailed(Kind::eventInvalid, "dialog-subscription-not-ready"));
  }
  // Without capture the broker blanks the user input of closed events, and a prompt could not be proven.
  if (auto captured = channel_.connection()->setDialogClosedCapture(*channel_.subscriptionID(), true); !captured) {
    return std::unexpected(std::move(captured.error()));
  }
  auto answered = respondWhileCapturing(*state, request, approval, commandDeadline);
  endResponseCapture(state->generationID);
  return answered;
}

std::expected<BrowserProgramJSONValue, Failure> Observer::respondWhileCapturing(
    const BrowserPersistentDialogState& state, const BrowserDialogResponseRequest& request,
    const BrowserProgramActionApprovalRequest& approval, Deadline commandDeadline) {
  bool dispatched = false;
  awaitedClosureGenerationID_ = state.generationID;
  JsonObject parameters{{"accept", request.action == BrowserDialogResponseAction::accept}};
  if (request.promptText) parameters.emplace("promptText", *request.promptText);
  auto sent = channel_.sendCommand("Page.handleJavaScriptDialog", parameters, commandDeadline,
                                   [&dispatched] { dispatched = true; });
  std::optional<Failure> commandFailure;
  if (!sent) {
    commandFailure = std::move(sent.error());
  } else if (!isEmptyObject(*sent)) {
    // An answer came back from the browser, so the command reached it.
    dispatched = true;
    commandFailure = dialogFailed(Kind::responseInvalid, "Page.handleJavaScriptDialog-result-invalid", true);
  }
  if (commandFailure) {
    if (dispatched) {
      Failure unknown = outcomeUnknown(approval, commandFailure->code());
      poison(state.generationID, unknown);
      return std::unexpected(std::move(unknown));
    }
    awaitedClosureGenerationID_.reset();
    const auto innermost = commandFailure->innermostFailure().kind();
    if (innermost == Failure::Case::programCancelled || innermost == Failure::Case::outcomeUnknownAfterDispatch) {
      return std::unexpected(std::move(*commandFailure));
    }
    const std::string code = commandFailure->code();
    return std::unexpected(commandFailure->mapInnermostFailure(
        [&](const Failure&) { return dialogFailed(Kind::responseInvalid, code, false); }));
  }
  auto closure = waitForClosure(state.generationID, BrowserConnectionClock::now() + kClosureProofTime, approval);
  if (!closure) {
    poison(state.generationID, closure.error());
    return std::unexpected(std::move(closure.error()));
  }
  lastClosure_.reset();
  awaitedClosureGenerationID_.reset();
  if (closure->accepted != (request.action == BrowserDialogResponseAction::accept)) {
    return std::unexpected(outcomeUnknown(approval, "dialog-closed-result-mismatch"));
  }
  if (request.promptText && closure->userInput != *request.promptText) {
    return std::unexpected(outcomeUnknown(approval, "dialog-prompt-result-mismatch"));
  }
  if (auto same = requireSourceDocument(state.sourceDocument, BrowserConnectionClock::now() + kClosureProofTime);
      !same) {
    return std::unexpected(
        outcomeUnknown(approval, "source-document-revalidation-after-dialog-close: " + same.error().code()));
  }
  return BrowserProgramJSONValue(JsonObject{
      {"status", "succeeded"},
      {"target", target().jsonValue()},
      {"operation", "dialogRespond"},
      {"action", std::string(foundation::caseName(request.action))},
      {"dialogType", std::string(foundation::caseName(state.type))},
      {"sourceDocument", state.sourceDocument.jsonValue()},
      {"promptTextProvided", request.promptText.has_value()},
      {"responseDispatched", true},
      {"dialogClosed", true},
      {"uncertainty", JsonArray{}},
      {"availableNextSteps", JsonArray{"browser.page.getJsDialog", "browser.page.inspect", "browser.tabs.list"}},
      {"decisionRequired", false},
  });
}

std::expected<Observer::Closure, Failure> Observer::waitForClosure(
    const std::string& generationID, Deadline deadline, const BrowserProgramActionApprovalRequest& approval) {
  const auto observed = [&]() -> std::optional<Closure> {
    if (lastClosedGenerationID_ == generationID && lastClosure_) return lastClosure_;
    return std::nullopt;
  };
  while (BrowserConnectionClock::now() < deadline) {
    if (auto drained = drainEvents(); !drained) return std::unexpected(std::move(drained.error()));
    if (auto closure = observed()) return *closure;
    auto activity = channel_.awaitActivity(std::min(BrowserConnectionClock::now() + kClosurePollStep, deadline));
    if (!activity) return std::unexpected(std::move(activity.error()));
  }
  if (auto drained = drainEvents(); !drained) return std::unexpected(std::move(drained.error()));
  if (auto closure = observed()) return *closure;
  return std::unexpected(outcomeUnknown(approval, "javascript-dialog-closed-event-not-observed"));
}

std::expected<void, Failure> Observer::requireSourceDocument(const BrowserPageMainFrame& expected,
                                                             Deadline deadline) const {
  auto document = readMainFrame(deadline);
  if (!document) return std::unexpected(std::move(document.error()));
  if (*document != expected) {
    return std::unexpected(
        dialogFailed(Kind::sourceDocumentChanged, "source-document-changed-before-dialog-read-or-response"));
  }
  return {};
}

void Observer::endResponseCapture(const std::string& generationID) {
  // Best effort: a failure to end the capture must not hide how the answer itself ended.
  if (channel_.subscriptionID()) (void)channel_.connection()->setDialogClosedCapture(*channel_.subscriptionID(), false);
  if (awaitedClosureGenerationID_ == generationID) {
    awaitedClosureGenerationID_.reset();
    lastClosure_.reset();
  }
}

}  // namespace browser_provider
