#include "browser_provider/persistent_observers/dialog_observer/persistent_dialog_observer.hpp"

namespace browser_provider {

namespace {

using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Observer = CorvaneZurireviPersistentDialogObserver;

const PersistentTabChannel::CleanupEvidence kCleanupEvidence{"dialog-unsubscribe-failed",
                                                             "dialog-debugger-release-failed"};

}  // namespace

Observer::CorvaneZurireviPersistentDialogObserver(PersistentTabChannel channel) : channel_(std::move(channel)) {}

std::expected<std::shared_ptr<Observer>, Failure> Observer::init(
    BrowserPageTarget target, std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
    std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker, Deadline deadline) {
  std::shared_ptr<Observer> observer(
      new Observer(PersistentTabChannel(std::move(target), std::move(connection), std::move(broker))));
  auto started =
      observer->channel_.startOrRelease([&] { return observer->start(deadline); },
                                        observer->dialogFailed(BrowserDialogFailureKind::eventInvalid,
                                                               "unexpected-persistent-dialog-observation-failure"),
                                        "dialogObserverPreparationCleanup", kCleanupEvidence);
  if (!started) return std::unexpected(std::move(started.error()));
  return observer;
}

std::expected<void, Failure> Observer::start(Deadline deadline) {
  auto live = channel_.tabAnswers(deadline);
  if (!live) return std::unexpected(std::move(live.error()));
  if (!*live) return std::unexpected(dialogFailed(BrowserDialogFailureKind::bindingInvalid, "target-tab-not-live"));
  if (auto leased = channel_.acquireLease(deadline); !leased) return leased;
  auto document = readMainFrame(deadline);
  if (!document) return std::unexpected(std::move(document.error()));
  sourceDocument_ = std::move(*document);
  if (auto subscribed = channel_.subscribe({"Page.frameNavigated", "Page.javascriptDialogClosed",
                                            "Page.javascriptDialogOpening", "Page.navigatedWithinDocument"},
                                           true, deadline);
      !subscribed) {
    return subscribed;
  }
  auto enabled = channel_.sendCommand("Page.enable", JsonObject{}, deadline);
  if (!enabled) return std::unexpected(std::move(enabled.error()));
  if (enabled->ifObject() == nullptr || !enabled->ifObject()->empty()) {
    return std::unexpected(dialogFailed(BrowserDialogFailureKind::eventInvalid, "Page.enable-invalid"));
  }
  // A navigation that finished while the domain was being enabled sent no event.
  document = readMainFrame(deadline);
  if (!document) return std::unexpected(std::move(document.error()));
  sourceDocument_ = std::move(*document);
  return {};
}

std::expected<void, Failure> Observer::refresh() {
  if (terminalFailure_) return std::unexpected(*terminalFailure_);
  auto refreshed = channel_.drainUntilQuiet(
      [this] { return drainEvents(); },
      dialogFailed(BrowserDialogFailureKind::eventInvalid, "unexpected-persistent-dialog-observation-failure"));
  if (!refreshed && !isObservationInterruption(refreshed.error())) terminalFailure_ = refreshed.error();
  return refreshed;
}

std::expected<std::optional<BrowserPersistentDialogState>, Failure> Observer::currentState() {
  if (auto refreshed = refresh(); !refreshed) return std::unexpected(std::move(refreshed.error()));
  if (poisonedFailure_ && currentState_ && currentState_->generationID == poisonedGenerationID_) {
    return std::unexpected(*poisonedFailure_);
  }
  return currentState_;
}

std::expected<BrowserPersistentDialogState, Failure> Observer::checkDialogStillCurrent(
    const BrowserDialogBinding& binding) {
  auto state = currentState();
  if (!state) return std::unexpected(std::move(state.error()));
  if (*state) {
    const BrowserPersistentDialogState bound{binding.generationID, binding.sourceDocument, binding.type,
                                             binding.message,      binding.defaultPrompt,  binding.url};
    if (**state == bound) return **state;
    return std::unexpected(dialogFailed(BrowserDialogFailureKind::bindingInvalid, "dialog-generation-changed"));
  }
  if (lastClosedGenerationID_ == binding.generationID) {
    return std::unexpected(dialogFailed(BrowserDialogFailureKind::alreadyClosed, "dialog-already-closed"));
  }
  return std::unexpected(dialogFailed(BrowserDialogFailureKind::bindingInvalid, "dialog-no-longer-current"));
}

std::vector<Failure> Observer::cleanUp(bool discardGoneTab) {
  return channel_.release(discardGoneTab, kCleanupEvidence);
}

std::optional<Failure> Observer::stop(bool discardGoneTab) {
  auto failure = stoppedObservationFailure(*channel_.connection(), "dialogObserverCleanup", cleanUp(discardGoneTab));
  if (failure) terminalFailure_ = failure;
  return failure;
}

Failure Observer::dialogFailed(BrowserDialogFailureKind kind, std::string evidence, bool responseDispatched) const {
  return Failure::browserDialogFailed(kind, std::move(evidence), target().jsonValue(), responseDispatched);
}

Failure Observer::outcomeUnknown(const BrowserProgramActionApprovalRequest& approval, std::string reason) const {
  return Failure::outcomeUnknownAfterDispatch(approval.method, approval.operationDigest, std::move(reason),
                                              target().jsonValue());
}

void Observer::poison(const std::string& generationID, const Failure& failure) {
  poisonedGenerationID_ = generationID;
  poisonedFailure_ = failure;
}

}  // namespace browser_provider
