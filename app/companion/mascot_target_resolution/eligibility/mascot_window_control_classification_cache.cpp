#include "app/companion/mascot_target_resolution/eligibility/mascot_window_control_classification_cache.hpp"

#include <chrono>
#include <utility>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/this_coro.hpp>

#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

namespace {

WindowStandardControlClassification deadlineExpired(WindowIdentity identity) {
  // What the accessibility interface reports for a target that does not answer in time.
  return WindowStandardControlClassification{
      identity,
      WindowStandardControlClassificationOutcome::unavailable{AccessibilityObservationFailure::attributeRead{
          identity, AccessibilityAttribute::standardWindowControls, AccessibilityFailureCode::Case::cannotComplete}},
      WindowEvidence::fresh(WindowEvidenceSource::accessibility, WindowEvidenceReliability::authoritative,
                            std::chrono::system_clock::now())};
}

}  // namespace

bool isPositive(const WindowStandardControlClassification& classification) {
  const auto* controls = std::get_if<WindowStandardControlClassificationOutcome::controls>(&classification.outcome.value);
  return controls != nullptr && !controls->present.empty();
}

// One classification in flight: the source's answer and the deadline race to finish it; the first one
// stores it (when its scope is still current) and hands it to every requester.
struct MascotWindowControlClassificationCache::Flight {
  WindowIdentity identity;
  foundation::Uuid scopeID;
  std::weak_ptr<State> state;
  Outcome outcome;
  boost::asio::cancellation_signal deadlineCancellation;

  void finish(WindowStandardControlClassification classification) {
    if (outcome.resolved()) return;
    if (const auto current = state.lock()) current->settle(*this, classification);
    outcome.resolve(std::move(classification));
  }
};

void MascotWindowControlClassificationCache::State::settle(const Flight& flight,
                                                           const WindowStandardControlClassification& classification) {
  if (flight.scopeID != scopeID) return;  // a reset or invalidation came meanwhile: the answer is not kept
  if (const auto task = tasks.find(flight.identity); task != tasks.end() && task->second.get() == &flight) {
    tasks.erase(task);
  }
  const bool wasRetrying = retryIdentities.erase(flight.identity) > 0;
  MascotWindowControlClassificationCacheRetention retention = MascotWindowControlClassificationCacheRetention::retained{};
  if (!isPositive(classification)) {
    const auto delay = wasRetrying ? std::chrono::duration_cast<foundation::ContinuousClock::duration>(kLaterRetryDelay)
                                   : std::chrono::duration_cast<foundation::ContinuousClock::duration>(kFirstRetryDelay);
    retention = MascotWindowControlClassificationCacheRetention::retryAfter{clock.continuousNow() + delay};
  }
  entries.insert_or_assign(flight.identity, MascotWindowControlClassificationCacheEntry{classification, retention});
}

MascotWindowControlClassificationCache::MascotWindowControlClassificationCache(
    std::shared_ptr<WindowStandardControlClassificationSource> source, foundation::Clock& clock,
    foundation::Clock::Duration callDeadline)
    : source_(std::move(source)),
      callDeadline_(callDeadline),
      state_(std::make_shared<State>(State{clock, foundation::Uuid::random(), {}, {}, {}})) {}

boost::asio::awaitable<WindowStandardControlClassification> MascotWindowControlClassificationCache::classification(
    WindowIdentity identity) {
  State& state = *state_;
  if (const auto entry = state.entries.find(identity); entry != state.entries.end()) {
    const auto* retryAfter =
        std::get_if<MascotWindowControlClassificationCacheRetention::retryAfter>(&entry->second.retention.value);
    if (retryAfter == nullptr || state.clock.continuousNow() < retryAfter->instant) {
      co_return entry->second.classification;
    }
    state.entries.erase(entry);
    state.retryIdentities.insert(identity);
  }
  std::shared_ptr<Flight> flight;
  if (const auto running = state.tasks.find(identity); running != state.tasks.end()) {
    flight = running->second;
  } else {
    flight = std::make_shared<Flight>(identity, state.scopeID, state_);
    // Registered before it starts: a source that answers at once settles it inside `start`.
    state.tasks.emplace(identity, flight);
    start(flight, co_await boost::asio::this_coro::executor);
  }
  co_return co_await flight->outcome.wait();
}

void MascotWindowControlClassificationCache::start(const std::shared_ptr<Flight>& flight,
                                                   const boost::asio::any_io_executor& executor) {
  // The deadline first: a source that answers at once (the task runs inline up to its first wait) then
  // finds it there to cancel.
  foundation::spawnTask(
      executor,
      [&clock = state_->clock, deadline = callDeadline_, flight]() -> boost::asio::awaitable<void> {
        co_await clock.sleepFor(deadline);
        flight->finish(deadlineExpired(flight->identity));
      },
      "standard-control classification deadline", flight->deadlineCancellation.slot());
  foundation::spawnTask(
      executor,
      [call = sourceCall(flight->identity, executor), flight]() -> boost::asio::awaitable<void> {
        auto classification = co_await call->answer.wait();
        flight->deadlineCancellation.emit(boost::asio::cancellation_type::terminal);
        flight->finish(std::move(classification));
      },
      "standard-control classification");
}

std::shared_ptr<MascotWindowControlClassificationCache::SourceCall> MascotWindowControlClassificationCache::sourceCall(
    WindowIdentity identity, const boost::asio::any_io_executor& executor) {
  auto& calls = state_->sourceCalls;
  if (const auto running = calls.find(identity); running != calls.end() && running->second->scopeID == state_->scopeID) {
    return running->second;
  }
  auto call = std::make_shared<SourceCall>(state_->scopeID);
  // Registered before it starts, as a flight is.
  calls.insert_or_assign(identity, call);
  foundation::spawnTask(
      executor,
      [source = source_, identity, call, state = std::weak_ptr<State>(state_)]() -> boost::asio::awaitable<void> {
        auto classification = co_await source->classify(identity);
        if (const auto current = state.lock()) {
          const auto listed = current->sourceCalls.find(identity);
          if (listed != current->sourceCalls.end() && listed->second == call) current->sourceCalls.erase(listed);
        }
        call->answer.resolve(std::move(classification));
      },
      "standard-control classification call");
  return call;
}

void MascotWindowControlClassificationCache::resetScope() {
  state_->scopeID = foundation::Uuid::random();
  state_->entries.clear();
  state_->retryIdentities.clear();
  cancelTasks();
}

void MascotWindowControlClassificationCache::invalidateUnconfirmed() {
  state_->scopeID = foundation::Uuid::random();
  std::erase_if(state_->entries, [](const auto& entry) { return !isPositive(entry.second.classification); });
  state_->retryIdentities.clear();
  cancelTasks();
}

void MascotWindowControlClassificationCache::cancelTasks() {
  // The source's accessibility call cannot be taken back: it runs to its answer or its deadline, and
  // whoever awaits it gets that answer.
  state_->tasks.clear();
}

}  // namespace wayfern
