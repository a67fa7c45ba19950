#include "browser_provider/page_operations/page_waits/page_wait.hpp"

#include <algorithm>
#include <exception>

#include "browser_provider/page_operations/page_waits/page_wait_probes.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "browser_provider/prepared_sessions/runner/session_clock_pause.hpp"

namespace browser_provider {

namespace {

using Failure = BrowserProgramFailure;
using State = BrowserPageElementWaitState;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::string_view kNotObserved = "notObserved";
constexpr auto kPollInterval = std::chrono::milliseconds(100);

struct WaitLoop {
  CorvaneZurireviDebuggerPageSession& session;
  const BrowserPageWaitCondition& condition;
  std::int64_t timeoutMilliseconds;
  std::string lastObservedState{kNotObserved};
  std::int64_t pollCount = 0;

  bool deadlinePassed() const { return session.clock().now() >= session.deadline(); }
  std::unexpected<Failure> timedOut() const {
    return std::unexpected(Failure::pageWaitTimedOut(std::string(pageWaitConditionKind(condition)),
                                                     std::string(pageWaitDesiredState(condition)),
                                                     timeoutMilliseconds, lastObservedState));
  }
  // Sleeps until the next poll; false once the deadline has passed.
  bool pauseBeforeNextPoll() const {
    if (deadlinePassed()) return false;
    const auto left = session.deadline() - session.clock().now();
    const auto pause = std::min<foundation::Clock::Duration>(kPollInterval, left);
    if (pause > foundation::Clock::Duration::zero()) pauseOnClock(session.clock(), pause);
    return true;
  }
};

// "visible", else "attached", else "detached".
std::string observedElementState(bool attached, bool visible) {
  return visible ? "visible" : attached ? "attached" : "detached";
}

bool stateHolds(State desired, bool attached, bool visible) {
  switch (desired) {
    case State::attached: return attached;
    case State::detached: return !attached;
    case State::visible: return attached && visible;
    case State::hidden: return !attached || !visible;
  }
  return false;
}

// A state that says something is absent holds only over a scan that saw the whole page.
bool needsCompleteScan(State desired) { return desired == State::detached || desired == State::hidden; }

std::expected<BrowserPageWaitMatch, Failure> loadLoop(WaitLoop& loop, BrowserPageLoadWaitState desired,
                                                      const std::string& subscriptionID) {
  auto& session = loop.session;
  if (auto enabled = session.sendCommand("Page.enable", JsonObject{}); !enabled) {
    return std::unexpected(std::move(enabled.error()));
  }
  std::optional<std::string> triggeringEvent;
  if (loop.deadlinePassed()) return loop.timedOut();
  for (;;) {
    ++loop.pollCount;
    auto observation = observePageLoad(session);
    if (!observation) return std::unexpected(std::move(observation.error()));
    if (*observation) {
      const auto& readyState = (*observation)->readyState;
      if (readyState == "complete" || (desired == BrowserPageLoadWaitState::domcontentloaded &&
                                       readyState == "interactive")) {
        return BrowserPageWaitMatch{readyState, std::move((*observation)->frame), loop.pollCount, triggeringEvent,
                                    std::nullopt, std::nullopt};
      }
      loop.lastObservedState = readyState;
    }
    if (loop.deadlinePassed()) return loop.timedOut();
    auto event = session.connection().waitForDebuggerEvent(subscriptionID, session.deadline());
    if (!event) return std::unexpected(std::move(event.error()));
    if (!*event) return loop.timedOut();
    const auto* method = (*event)->findString("method");
    triggeringEvent = method != nullptr ? *method : std::string();
    if (loop.deadlinePassed()) return loop.timedOut();
  }
}

std::expected<BrowserPageWaitMatch, Failure> waitForPageLoadState(WaitLoop& loop, BrowserPageLoadWaitState desired) {
  auto& session = loop.session;
  auto subscribed = session.connection().subscribeDebuggerEvents(session.target().tabID, session.deadline());
  if (!subscribed) return std::unexpected(std::move(subscribed.error()));
  std::expected<BrowserPageWaitMatch, Failure> outcome = std::unexpected(Failure::documentChanged());
  try {
    outcome = loadLoop(loop, desired, *subscribed);
  } catch (const std::exception&) {
    outcome = std::unexpected(Failure::pageWaitObservationInvalid("unexpected-load-wait-failure"));
  }
  std::optional<Failure> unsubscribeFailure;
  try {
    auto ended = session.connection().unsubscribeDebuggerEvents(*subscribed, session.cleanupDeadline());
    if (!ended) unsubscribeFailure = std::move(ended.error());
  } catch (const std::exception&) {
    unsubscribeFailure = Failure::pageWaitObservationInvalid("unexpected-subscription-cleanup-failure");
  }
  if (!unsubscribeFailure) return outcome;
  if (outcome) return std::unexpected(std::move(*unsubscribeFailure));
  return std::unexpected(Failure::withCleanupFailure(std::move(outcome.error()), "debuggerEventUnsubscribe",
                                                     std::move(*unsubscribeFailure)));
}

std::expected<BrowserPageWaitMatch, Failure> waitForPageText(WaitLoop& loop,
                                                             const BrowserPageTextWaitCondition& condition) {
  for (;;) {
    if (loop.deadlinePassed()) return loop.timedOut();
    ++loop.pollCount;
    auto observation = observePageText(loop.session, condition.text);
    if (!observation) return std::unexpected(std::move(observation.error()));
    if (const auto& seen = *observation) {
      loop.lastObservedState = observedElementState(seen->attachedMatch, seen->visibleMatch);
      const bool holds = stateHolds(condition.state, seen->attachedMatch, seen->visibleMatch);
      if (holds && (seen->complete || !needsCompleteScan(condition.state))) {
        return BrowserPageWaitMatch{loop.lastObservedState, seen->frame,        loop.pollCount,
                                    std::nullopt,           seen->sourceNodeCount, seen->observedCharacters};
      }
      // An incomplete scan that did not match proves nothing either way.
      if (!seen->complete) {
        return seen->sourceNodeCount >= kPageWaitTextNodeBudget
                   ? std::unexpected(Failure::resourceLimit(BrowserProgramResource::pageWaitSourceNodes,
                                                            kPageWaitTextNodeBudget))
                   : std::unexpected(Failure::resourceLimit(BrowserProgramResource::pageWaitObservedCharacters,
                                                            kPageWaitTextCharacterBudget));
      }
    }
    if (!loop.pauseBeforeNextPoll()) return loop.timedOut();
  }
}

std::expected<BrowserPageWaitMatch, Failure> waitForElement(WaitLoop& loop, State desired,
                                                            const BrowserPageElementWaitReference& reference) {
  for (;;) {
    if (loop.deadlinePassed()) return loop.timedOut();
    ++loop.pollCount;
    auto observation = observeElementState(loop.session, reference);
    if (!observation) return std::unexpected(std::move(observation.error()));
    const auto observed = observedElementState(observation->connected, observation->visible);
    if (stateHolds(desired, observation->connected, observation->visible)) {
      return BrowserPageWaitMatch{observed, std::move(observation->frame), loop.pollCount, std::nullopt,
                                  std::nullopt, std::nullopt};
    }
    loop.lastObservedState = observed;
    if (!loop.pauseBeforeNextPoll()) return loop.timedOut();
  }
}

}  // namespace

std::expected<BrowserPageWaitMatch, Failure> performPageWait(
    CorvaneZurireviDebuggerPageSession& session, const BrowserPageWaitCondition& condition,
    const std::optional<BrowserPageElementWaitReference>& reference, std::int64_t timeoutMilliseconds) {
  WaitLoop loop{session, condition, timeoutMilliseconds};
  if (const auto* load = std::get_if<BrowserPageLoadWaitCondition>(&condition)) {
    return waitForPageLoadState(loop, load->state);
  }
  if (const auto* text = std::get_if<BrowserPageTextWaitCondition>(&condition)) return waitForPageText(loop, *text);
  if (!reference) return std::unexpected(Failure::pageWaitObservationInvalid("element-reference-resolution-missing"));
  return waitForElement(loop, std::get<BrowserPageElementWaitCondition>(condition).state, *reference);
}

std::expected<BrowserProgramJSONValue, Failure> waitForPageCondition(PageSessionConnection& connection,
                                                                     const foundation::Clock& clock,
                                                                     const BrowserPageTarget& target,
                                                                     const BrowserPageWaitCondition& condition,
                                                                     std::int64_t timeoutMilliseconds,
                                                                     BrowserProgramInvocationContext& invocation) {
  const auto start = clock.now();
  std::optional<BrowserPageElementWaitReference> reference;
  if (const auto* element = std::get_if<BrowserPageElementWaitCondition>(&condition)) {
    auto resolved = invocation.resolveWaitReference(element->snapshotID, element->elementReference, target);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    reference = std::move(*resolved);
  }
  CorvaneZurireviDebuggerPageSession session(connection, clock, target, CorvaneZurireviPageOperation::wait,
                                             start + std::chrono::milliseconds(timeoutMilliseconds));
  auto match = runPrepared(session, [&](CorvaneZurireviDebuggerPageSession& prepared) {
    return performPageWait(prepared, condition, reference, timeoutMilliseconds);
  });
  if (!match) return std::unexpected(std::move(match.error()));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
  return BrowserProgramJSONValue(JsonObject{{"status", "succeeded"},
                                            {"target", target.jsonValue()},
                                            {"condition", pageWaitConditionJSON(condition)},
                                            {"match", pageWaitMatchJSON(*match)},
                                            {"elapsedMilliseconds", std::max<std::int64_t>(elapsed, 0)},
                                            {"pollCount", match->pollCount},
                                            {"contentTrust", "untrustedBrowserContent"},
                                            {"uncertainty", JsonArray{}},
                                            {"availableNextSteps", JsonArray{}},
                                            {"decisionRequired", false}});
}

}  // namespace browser_provider
