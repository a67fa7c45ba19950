#pragma once
// The standard-control classification of each window, asked of the accessibility source once and kept:
// a window with controls until the scope is reset, any other answer only for a short retry delay (longer
// from the second negative answer on). Requests for a window whose classification is running join it.
// An answer that arrives after a reset or invalidation changed the scope is returned to its requesters but
// not kept. The answer is kept by the classification itself, not by its first requester, so a requester
// that is cancelled meanwhile leaves no running task behind for later requests to join forever. A retry
// after an expired deadline waits for the call still running rather than asking the application again;
// after a reset or invalidation the window is asked afresh, while the old call may still be running.
// Entries leave only by expiry, reset and invalidation: a window missing from one order (minimised, on
// another space) comes back with its answer, where asking again could decide otherwise. Every classification has a deadline: a window whose application does not answer in time is
// `unavailable` and retried like any negative answer, so one hung application never stalls a scan.
// Main thread only; no locks.
#include <chrono>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/pointer_and_classification_records.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct MascotWindowControlClassificationCacheRetention {
  // Answers until the instant, is asked again from then on.
  OBSERVATION_CASE(retryAfter, foundation::ContinuousClock::time_point instant;);
  // Answers until the scope is reset; an invalidation keeps it.
  OBSERVATION_CASE(retained, );
  OBSERVATION_CASES(MascotWindowControlClassificationCacheRetention, retryAfter, retained);
};

struct MascotWindowControlClassificationCacheEntry {
  WindowStandardControlClassification classification;
  MascotWindowControlClassificationCacheRetention retention;
};

// Outcome `controls` with at least one control.
bool isPositive(const WindowStandardControlClassification& classification);

class MascotWindowControlClassificationCache {
 public:
  static constexpr std::chrono::milliseconds kFirstRetryDelay{1500};
  static constexpr std::chrono::seconds kLaterRetryDelay{5};

  // `callDeadline` bounds each call into `source`; `clock` gives the retry instants and the deadlines and
  // outlives every classification started (a deadline may still be pending when the cache goes).
  MascotWindowControlClassificationCache(std::shared_ptr<WindowStandardControlClassificationSource> source,
                                         foundation::Clock& clock, foundation::Clock::Duration callDeadline);
  MascotWindowControlClassificationCache(const MascotWindowControlClassificationCache&) = delete;
  MascotWindowControlClassificationCache& operator=(const MascotWindowControlClassificationCache&) = delete;

  // Never fails: the source's failures and an expired deadline are the outcome `unavailable`.
  boost::asio::awaitable<WindowStandardControlClassification> classification(WindowIdentity identity);

  // A fresh scope without any entry, retry or running task: for another frontmost application.
  void resetScope();
  // A fresh scope keeping only the positive entries: for the same application activated again, or a
  // focus change within it.
  void invalidateUnconfirmed();
  // Forgets the running classifications; whoever awaits one still gets its answer, which is not kept.
  void cancelTasks();

  const foundation::Uuid& scopeID() const { return state_->scopeID; }
  const std::unordered_map<WindowIdentity, MascotWindowControlClassificationCacheEntry>& entries() const {
    return state_->entries;
  }
  bool hasRunningTask(WindowIdentity identity) const { return state_->tasks.contains(identity); }
  bool isRetrying(WindowIdentity identity) const { return state_->retryIdentities.contains(identity); }

 private:
  using Outcome = foundation::SharedOutcome<WindowStandardControlClassification>;
  struct Flight;
  // One call into the source, from its start to its answer, whatever deadlines passed meanwhile.
  struct SourceCall {
    foundation::Uuid scopeID;
    Outcome answer;
  };
  // Shared with the classifications in flight, which settle their answer in it only while it lives.
  struct State {
    foundation::Clock& clock;
    foundation::Uuid scopeID;
    std::unordered_map<WindowIdentity, MascotWindowControlClassificationCacheEntry> entries;
    std::unordered_map<WindowIdentity, std::shared_ptr<Flight>> tasks;
    std::unordered_set<WindowIdentity> retryIdentities;
    std::unordered_map<WindowIdentity, std::shared_ptr<SourceCall>> sourceCalls;

    // Keeps the answer of `flight` unless the scope changed since it started.
    void settle(const Flight& flight, const WindowStandardControlClassification& classification);
  };

  // Starts the flight's deadline and its wait for the source's answer; whichever ends first settles it.
  void start(const std::shared_ptr<Flight>& flight, const boost::asio::any_io_executor& executor);
  // The window's call into the source started in this scope and not answered yet, else a new one.
  std::shared_ptr<SourceCall> sourceCall(WindowIdentity identity, const boost::asio::any_io_executor& executor);

  std::shared_ptr<WindowStandardControlClassificationSource> source_;
  foundation::Clock::Duration callDeadline_;
  std::shared_ptr<State> state_;
};

}  // namespace wayfern
