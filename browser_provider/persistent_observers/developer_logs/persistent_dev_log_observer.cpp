#include "browser_provider/persistent_observers/developer_logs/persistent_dev_log_observer.hpp"

namespace browser_provider {

namespace {

using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Observer = CorvaneZurireviPersistentDevLogObserver;

const PersistentTabChannel::CleanupEvidence kCleanupEvidence{"dev-log-unsubscribe-failed",
                                                             "dev-log-debugger-release-failed"};

Failure observationInvalid(std::string evidence) {
  return Failure::zurireviResponseInvalid(std::string(kDevLogObservationMethod), std::move(evidence));
}

}  // namespace

Observer::CorvaneZurireviPersistentDevLogObserver(PersistentTabChannel channel, WallClock wallClock)
    : channel_(std::move(channel)), wallClock_(std::move(wallClock)) {}

std::expected<std::shared_ptr<Observer>, Failure> Observer::init(
    BrowserPageTarget target, std::shared_ptr<CorvaneZurireviBrowserConnection> connection,
    std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker, Deadline deadline, WallClock wallClock) {
  std::shared_ptr<Observer> observer(new Observer(
      PersistentTabChannel(std::move(target), std::move(connection), std::move(broker)), std::move(wallClock)));
  auto started =
      observer->channel_.startOrRelease([&] { return observer->start(deadline); },
                                        observationInvalid("unexpected-persistent-dev-log-observation-failure"),
                                        "devLogObserverPreparationCleanup", kCleanupEvidence);
  if (!started) return std::unexpected(std::move(started.error()));
  return observer;
}

std::expected<void, Failure> Observer::start(Deadline deadline) {
  auto live = channel_.tabAnswers(deadline);
  if (!live) return std::unexpected(std::move(live.error()));
  if (!*live) return std::unexpected(observationInvalid("target-tab-not-live"));
  if (auto leased = channel_.acquireLease(deadline); !leased) return leased;
  if (auto subscribed = channel_.subscribe({"Runtime.consoleAPICalled", "Runtime.exceptionThrown"}, false, deadline);
      !subscribed) {
    return subscribed;
  }
  auto enabled = channel_.sendCommand("Runtime.enable", JsonObject{}, deadline);
  if (!enabled) return std::unexpected(std::move(enabled.error()));
  if (enabled->ifObject() == nullptr || !enabled->ifObject()->empty()) {
    return std::unexpected(observationInvalid("Runtime.enable-result-invalid"));
  }
  return {};
}

std::expected<void, Failure> Observer::refresh() {
  if (terminalFailure_) return std::unexpected(*terminalFailure_);
  auto refreshed = channel_.drainUntilQuiet([this] { return drainEvents(); },
                                            observationInvalid("unexpected-persistent-dev-log-observation-failure"));
  if (refreshed || isObservationInterruption(refreshed.error())) return refreshed;
  const Failure& failure = refreshed.error();
  const auto innermost = failure.innermostFailure().kind();
  if (innermost == Failure::Case::programCancelled || innermost == Failure::Case::outcomeUnknownAfterDispatch) {
    terminalFailure_ = failure;
  } else {
    const std::string code = failure.code();
    terminalFailure_ = failure.mapInnermostFailure([&](const Failure&) { return observationInvalid(code); });
  }
  return std::unexpected(*terminalFailure_);
}

std::expected<void, Failure> Observer::drainEvents() {
  if (!channel_.subscriptionID()) return std::unexpected(observationInvalid("dev-log-subscription-not-ready"));
  while (true) {
    auto event = channel_.dequeueEvent(*channel_.subscriptionID());
    if (!event) return std::unexpected(std::move(event.error()));
    if (!*event) return {};
    std::expected<BrowserDevLogEntry, Failure> entry;
    if ((*event)->method == "Runtime.consoleAPICalled") {
      entry = consoleEntry((*event)->parameters, devLogTimestamp(wallClock_()));
    } else if ((*event)->method == "Runtime.exceptionThrown") {
      entry = exceptionEntry((*event)->parameters, devLogTimestamp(wallClock_()));
    } else {
      continue;
    }
    if (!entry) return std::unexpected(std::move(entry.error()));
    entries_.push_back(std::move(*entry));
    if (entries_.size() > kRetainedEntries) entries_.pop_front();
  }
}

std::expected<std::vector<BrowserDevLogEntry>, Failure> Observer::entries(
    const std::optional<std::string>& filter, const std::optional<std::set<BrowserDevLogLevel>>& levels,
    std::size_t limit) {
  if (auto refreshed = refresh(); !refreshed) return std::unexpected(std::move(refreshed.error()));
  std::vector<const BrowserDevLogEntry*> selected;
  for (const auto& entry : entries_) {
    if (filter && !entry.message.contains(*filter)) continue;
    if (levels && !levels->contains(entry.level)) continue;
    selected.push_back(&entry);
  }
  const std::size_t skipped = selected.size() > limit ? selected.size() - limit : 0;
  std::vector<BrowserDevLogEntry> chosen;
  chosen.reserve(selected.size() - skipped);
  for (std::size_t index = skipped; index < selected.size(); ++index) chosen.push_back(*selected[index]);
  return chosen;
}

std::optional<Failure> Observer::stop(bool discardGoneTab) {
  auto failure = stoppedObservationFailure(*channel_.connection(), "devLogObserverCleanup",
                                           channel_.release(discardGoneTab, kCleanupEvidence));
  if (failure) terminalFailure_ = failure;
  return failure;
}

}  // namespace browser_provider
