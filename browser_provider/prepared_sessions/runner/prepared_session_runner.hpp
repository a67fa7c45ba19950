#pragma once
// Runs one step of a page operation inside a prepared session: the tab is checked and its debugger lease
// taken before the step; after it the flat-session subscription the step made is ended and the lease
// given back, whatever the step did. A cleanup failure never hides the step's own failure: it rides in a
// cleanup context around it; after a successful step it becomes the operation's failure.
#include <concepts>
#include <exception>
#include <expected>
#include <optional>
#include <type_traits>
#include <utility>

#include "browser_provider/prepared_sessions/runner/debugger_page_session.hpp"

namespace browser_provider {

// The result once the cleanup failure `cleanupFailure` is folded into the step's outcome: around the
// step's failure `primaryFailure` in a cleanup context, or, after a successful step, the operation's own.
BrowserProgramFailure mergedCleanupFailure(const CorvaneZurireviDebuggerPageSession& session,
                                           std::optional<BrowserProgramFailure> primaryFailure,
                                           BrowserProgramFailure cleanupFailure);
// What a step's error of a foreign type becomes.
BrowserProgramFailure unexpectedStepFailure(const CorvaneZurireviDebuggerPageSession& session);

template <class Body>
  requires std::invocable<Body&, CorvaneZurireviDebuggerPageSession&>
auto runPrepared(CorvaneZurireviDebuggerPageSession& session, Body&& body)
    -> std::invoke_result_t<Body&, CorvaneZurireviDebuggerPageSession&> {
  using Outcome = std::invoke_result_t<Body&, CorvaneZurireviDebuggerPageSession&>;
  static_assert(std::is_same_v<typename Outcome::error_type, BrowserProgramFailure>,
                "a prepared step returns std::expected<T, BrowserProgramFailure>");
  if (auto verified = session.verifyTabIdentity(); !verified) return std::unexpected(std::move(verified.error()));
  if (auto acquired = session.acquireDebuggerLease(); !acquired) return std::unexpected(std::move(acquired.error()));

  // From here the lease is held: cleanup always runs, and nothing below throws past it.
  std::optional<Outcome> outcome;
  try {
    outcome.emplace(body(session));
  } catch (const std::exception&) {
    outcome.emplace(std::unexpected(unexpectedStepFailure(session)));
  }
  const auto fold = [&](std::optional<BrowserProgramFailure> cleanupFailure) {
    if (!cleanupFailure) return;
    std::optional<BrowserProgramFailure> primary;
    if (!outcome->has_value()) primary = std::move(outcome->error());
    outcome.emplace(std::unexpected(mergedCleanupFailure(session, std::move(primary), std::move(*cleanupFailure))));
  };
  fold(session.endFlatSessionSubscription());
  fold(session.releaseDebuggerLease());
  return std::move(*outcome);
}

}  // namespace browser_provider
