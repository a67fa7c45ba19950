#include "app/computer_use/search/search_executor.hpp"

#include <algorithm>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/stop_request.hpp"

namespace wayfern {
namespace {

using SearchFailure = ComputerInspectFailure;
using Stage = ComputerSearchDeadlineStage;

template <typename T>
InspectResult<T> inStage(InspectResult<T> outcome, Stage stage) {
  if (!outcome && outcome.error().kind == SearchFailure::Case::deadlineExceeded) {
    SearchFailure failure(SearchFailure::Case::searchDeadlineExceeded, outcome.error().windowID);
    failure.stage = stage;
    return std::unexpected(std::move(failure));
  }
  return outcome;
}

// What one scrolling search carries from step to step; never shared.
struct SearchExecutionState {
  ComputerSearchDirection initialDirection = ComputerSearchDirection::down;
  ComputerSearchDirection currentDirection = ComputerSearchDirection::down;
  std::string previousFingerprint;
  std::optional<MacOSComputerScrollPosition> previousPosition;
  std::int64_t scrollsPerformed = 0;
  std::optional<ComputerAccessibilityScrollMethod> scrollMethod;
};

}  // namespace

bool isAtSearchBoundary(const MacOSComputerScrollPosition& position, ComputerSearchDirection direction) {
  const double tolerance = std::max((position.maximum - position.minimum) * 0.001, 0.000001);
  if (direction == ComputerSearchDirection::up || direction == ComputerSearchDirection::left) {
    return position.value <= position.minimum + tolerance;
  }
  return position.value >= position.maximum - tolerance;
}

InspectResult<std::optional<MacOSComputerScrollPosition>> MacOSComputerSearchDeadlineOperations::readScrollPosition(
    std::uint32_t windowID, const ComputerAccessibilityElementID& scope, ComputerSearchDirection direction,
    const MacOSComputerSearchEnvironment& environment) const {
  FOUNDATION_TRY(target, scroller.targetResolver.resolve(windowID, scope, pageScrollDirectionOf(direction), true,
                                                         std::nullopt, false, environment));
  return target.position;
}

// One search: its request, its environment and the stages it runs on the blocking executor.
class MacOSComputerSearchExecutor::Search {
 public:
  Search(const MacOSComputerSearchExecutor& executor, ComputerSearchRequest request, std::stop_token cancellation)
      : operations_(executor.operations_),
        parts_(executor.parts_),
        request_(std::move(request)),
        environment_{parts_.client, parts_.windows, parts_.clock, std::move(cancellation)} {}

  boost::asio::awaitable<InspectResult<ComputerSearchResult>> run(std::optional<foundation::Clock::TimePoint> deadline) {
    auto first = co_await read(request_.scopeElementID, deadline, Stage::initialTreeRead);
    if (!first) co_return std::unexpected(std::move(first).error());
    if (request_.scopeElementID) {
      auto valid = validateSearchScope(request_.scopeElementID->rawValue(), *first, request_.windowID);
      if (!valid) co_return std::unexpected(std::move(valid).error());
    }
    const MacOSComputerSearchResults results{request_, *first};
    if (hasAnySearchMatch(matchSearchQueries(request_.queries, first->tree.candidates))) {
      co_return results.matched(std::nullopt);
    }
    const auto regions = MacOSComputerSearchResultProjector::scrollRegions(first->tree);
    if (first->tree.truncated) co_return results.coverageIncomplete(regions, std::nullopt);
    if (request_.maximumScrolls <= 0) co_return results.notFound(std::nullopt);
    auto selection = results.selectScrollScope(regions);
    if (!selection) co_return std::unexpected(std::move(selection).error());
    if (auto* result = std::get_if<ComputerSearchResult>(&*selection)) co_return std::move(*result);
    const auto scope = std::get<ComputerAccessibilityElementID>(*selection);
    std::optional<MacOSComputerSearchTreeRead> scopedRead;
    if (request_.scopeElementID) scopedRead = std::move(*first);
    co_return co_await searchScrolling(scope, std::move(scopedRead));
  }

 private:
  boost::asio::awaitable<InspectResult<ComputerSearchResult>> searchScrolling(ComputerAccessibilityElementID scope,
                                                                               std::optional<MacOSComputerSearchTreeRead> given) {
    if (!given) {
      auto scoped = co_await read(scope, std::nullopt, Stage::scopedTreeRead);
      if (!scoped) co_return std::unexpected(std::move(scoped).error());
      given = std::move(*scoped);
    }
    const auto& read = *given;
    const MacOSComputerSearchResults results{request_, read};
    const auto regions = MacOSComputerSearchResultProjector::scrollRegions(read.tree);
    if (std::ranges::none_of(regions, [&](const auto& region) { return region.id == scope.rawValue(); })) {
      SearchFailure failure(SearchFailure::Case::scrollScopeInvalid, request_.windowID);
      failure.elementID = scope.rawValue();
      co_return std::unexpected(std::move(failure));
    }
    if (hasAnySearchMatch(matchSearchQueries(request_.queries, read.tree.candidates))) co_return results.matched(std::nullopt);
    if (read.tree.truncated) co_return results.coverageIncomplete(regions, std::nullopt);
    auto position = co_await readPosition(scope);
    if (!position) co_return std::unexpected(std::move(position).error());
    SearchExecutionState state{request_.direction, request_.direction,
                               MacOSComputerSearchResultProjector::fingerprint(read.tree), *position, 0, std::nullopt};
    co_return co_await continueScrolling(scope, std::move(*given), state);
  }

  boost::asio::awaitable<InspectResult<ComputerSearchResult>> continueScrolling(const ComputerAccessibilityElementID& scope,
                                                                                 MacOSComputerSearchTreeRead read,
                                                                                 SearchExecutionState& state) {
    const auto progress = [&](ComputerSearchStopReason reason) {
      return ComputerSearchScrollProgress{scope.rawValue(), state.initialDirection, state.currentDirection,
                                          state.scrollsPerformed, false, reason};
    };
    if (state.scrollsPerformed >= request_.maximumScrolls) {
      co_return MacOSComputerSearchResults{request_, read}.notFound(progress(ComputerSearchStopReason::maximumScrollsReached));
    }
    if (state.previousPosition && isAtSearchBoundary(*state.previousPosition, state.currentDirection)) {
      co_return MacOSComputerSearchResults{request_, read}.notFound(progress(ComputerSearchStopReason::boundaryReached));
    }
    for (;;) {
      auto method = co_await scrollOnce(scope, state);
      if (!method) co_return std::unexpected(std::move(method).error());
      state.scrollMethod = *method;
      ++state.scrollsPerformed;
      if (!co_await settle()) co_return std::unexpected(SearchFailure(SearchFailure::Case::cancelled, request_.windowID));

      auto after = co_await this->read(scope, std::nullopt, Stage::postScrollTreeRead);
      if (!after) co_return std::unexpected(std::move(after).error());
      read = std::move(*after);
      const MacOSComputerSearchResults results{request_, read};
      if (hasAnySearchMatch(matchSearchQueries(request_.queries, read.tree.candidates))) {
        co_return results.matched(progress(ComputerSearchStopReason::matchFound));
      }
      if (read.tree.truncated) {
        co_return results.coverageIncomplete(scrollRegionsWithID(scope.rawValue(), read),
                                             progress(ComputerSearchStopReason::movementUnverified));
      }
      auto fingerprint = MacOSComputerSearchResultProjector::fingerprint(read.tree);
      auto position = co_await readPosition(scope);
      if (!position) co_return std::unexpected(std::move(position).error());
      const bool moved = state.previousPosition && *position ? !(*state.previousPosition == **position)
                                                             : !fingerprint.empty() && fingerprint != state.previousFingerprint;
      const bool atBoundary = *position && isAtSearchBoundary(**position, state.currentDirection);
      if (!moved) {
        if (atBoundary) co_return results.notFound(progress(ComputerSearchStopReason::boundaryReached));
        co_return results.unverifiedScroll(scope.rawValue(), progress(ComputerSearchStopReason::movementUnverified));
      }
      state.previousFingerprint = std::move(fingerprint);
      state.previousPosition = *position;
      if (state.scrollsPerformed == request_.maximumScrolls) {
        co_return results.notFound(progress(ComputerSearchStopReason::maximumScrollsReached));
      }
      if (atBoundary) co_return results.notFound(progress(ComputerSearchStopReason::boundaryReached));
    }
  }

  boost::asio::awaitable<InspectResult<MacOSComputerSearchTreeRead>> read(
      std::optional<ComputerAccessibilityElementID> scope, std::optional<foundation::Clock::TimePoint> deadline, Stage stage) {
    auto reading = parts_.blocking.run([reader = operations_.treeReader, windowID = request_.windowID, scope, deadline,
                                        environment = environment_] {
      return reader.read(windowID, scope, deadline, environment);
    });
    co_return inStage(co_await std::move(reading), stage);
  }

  boost::asio::awaitable<InspectResult<std::optional<MacOSComputerScrollPosition>>> readPosition(
      ComputerAccessibilityElementID scope) {
    auto reading = parts_.blocking.run([operations = operations_, windowID = request_.windowID, scope,
                                        direction = request_.direction, environment = environment_] {
      return operations.readScrollPosition(windowID, scope, direction, environment);
    });
    co_return inStage(co_await std::move(reading), Stage::scrollPositionRead);
  }

  boost::asio::awaitable<InspectResult<ComputerAccessibilityScrollMethod>> scrollOnce(ComputerAccessibilityElementID scope,
                                                                                      const SearchExecutionState& state) {
    auto scrolling = parts_.blocking.run([scroller = operations_.scroller, windowID = request_.windowID, scope,
                                          direction = pageScrollDirectionOf(state.currentDirection),
                                          preferred = state.scrollMethod, environment = environment_] {
      return scroller.scroll(windowID, scope, direction, preferred, environment);
    });
    co_return inStage(co_await std::move(scrolling), Stage::scrollDispatch);
  }

  // False when the search was cancelled during the wait.
  boost::asio::awaitable<bool> settle() {
    using namespace boost::asio::experimental::awaitable_operators;
    if (environment_.cancellation.stop_requested()) co_return false;
    try {
      // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
      auto sleepOrStop = parts_.clock.sleepFor(kSettleWait) || foundation::untilStopRequested(environment_.cancellation);
      const auto first = co_await std::move(sleepOrStop);
      co_return first.index() == 0;
    } catch (const boost::system::system_error&) {
      co_return false;  // the awaiting task was cancelled
    }
  }

  MacOSComputerSearchDeadlineOperations operations_;
  Parts parts_;
  ComputerSearchRequest request_;
  MacOSComputerSearchEnvironment environment_;
};

MacOSComputerSearchExecutor::MacOSComputerSearchExecutor(const boost::asio::any_io_executor& executor,
                                                         MacOSComputerSearchDeadlineOperations operations, Parts parts)
    : Actor(executor), operations_(std::move(operations)), parts_(parts) {}

boost::asio::awaitable<InspectResult<ComputerSearchResult>> MacOSComputerSearchExecutor::search(
    ComputerSearchRequest request, std::optional<foundation::Clock::TimePoint> deadline, std::stop_token cancellation) {
  return onStrand([this, request = std::move(request), deadline,
                   cancellation = std::move(cancellation)]() mutable -> boost::asio::awaitable<InspectResult<ComputerSearchResult>> {
    Search search(*this, std::move(request), std::move(cancellation));
    co_return co_await search.run(deadline);
  });
}

}  // namespace wayfern
