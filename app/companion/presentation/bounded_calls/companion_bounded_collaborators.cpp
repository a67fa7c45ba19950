#include "app/companion/presentation/bounded_calls/companion_bounded_collaborators.hpp"

#include <utility>

#include "foundation/concurrency/deadline.hpp"

namespace wayfern {

namespace {

constexpr AccessibilityFailureCode kCouldNotComplete = AccessibilityFailureCode::Case::cannotComplete;

// `call`'s answer, or `late` once `limit` has passed (the call is then cancelled and unwound).
template <class Result>
boost::asio::awaitable<Result> answerWithin(foundation::Clock& clock, foundation::Clock::Duration limit,
                                            boost::asio::awaitable<Result> call, Result late) {
  auto bounded = foundation::withTimeout(clock, limit, std::move(call));
  auto answer = co_await std::move(bounded);
  if (!answer) co_return late;
  co_return std::move(*answer);
}

CompanionTargetGeometryAttribute attributeChangedBy(CompanionTargetWindowGeometryIntent intent) {
  switch (intent) {
    case CompanionTargetWindowGeometryIntent::reserveWidth:
    case CompanionTargetWindowGeometryIntent::restoreWidth:
      return CompanionTargetGeometryAttribute::size;
    case CompanionTargetWindowGeometryIntent::reservePosition:
    case CompanionTargetWindowGeometryIntent::restorePosition:
    case CompanionTargetWindowGeometryIntent::moveWindowGroup:
      break;
  }
  return CompanionTargetGeometryAttribute::position;
}

CompanionPresentationFailure tileTimedOut(std::optional<SurfaceCommandID> commandID,
                                          CompanionFullscreenTileFailure failure) {
  return CompanionPresentationFailure::fullscreenTile{std::move(commandID), std::move(failure)};
}

}  // namespace

boost::asio::awaitable<CompanionGeometryOperationResult> performGeometryOperationWithinDeadline(
    foundation::Clock& clock, std::shared_ptr<CompanionTargetWindowOperating> zurirevi,
    CompanionTargetWindowGeometryOperation operation) {
  CompanionGeometryOperationResult late = std::unexpected(CompanionTargetWindowGeometryOperationFailure::attributeWrite{
      operation.snapshotToken.identity, attributeChangedBy(operation.intent), kCouldNotComplete});
  co_return co_await answerWithin(clock, CompanionCollaboratorDeadlines::kTargetOperation,
                                  zurirevi->performGeometryOperation(std::move(operation)), std::move(late));
}

boost::asio::awaitable<CompanionMainWindowReadResult> readMainWindowWithinDeadline(
    foundation::Clock& clock, std::shared_ptr<CompanionTargetMainWindowReading> reader, WindowIdentity identity) {
  CompanionMainWindowReadResult late = std::unexpected(
      CompanionTargetMainWindowReadingFailure::mainWindowReadFailed{identity.processID, kCouldNotComplete});
  co_return co_await answerWithin(clock, CompanionCollaboratorDeadlines::kMainWindowRead,
                                  reader->readMainWindow(identity), std::move(late));
}

boost::asio::awaitable<CompanionTargetActivationResult> activateTargetWithinDeadline(
    foundation::Clock& clock, std::shared_ptr<CompanionTargetActivating> activator,
    CompanionTargetActivationRequest request) {
  CompanionTargetActivationResult late =
      std::unexpected(CompanionTargetActivationFailure::applicationFrontmostWriteFailed{
          request.snapshotToken.identity.processID, kCouldNotComplete});
  co_return co_await answerWithin(clock, CompanionCollaboratorDeadlines::kTargetActivation,
                                  activator->activateTarget(std::move(request)), std::move(late));
}

boost::asio::awaitable<CompanionPresentationStep> applyFullscreenTileDirectiveWithinDeadline(
    foundation::Clock& clock, std::shared_ptr<CompanionPresenting> presenter, CompanionSurfaceDirective directive) {
  CompanionPresentationStep late =
      std::unexpected(tileTimedOut(directive.commandID, CompanionFullscreenTileFailure::enterPostconditionTimedOut{}));
  co_return co_await answerWithin(clock, CompanionCollaboratorDeadlines::kFullscreenTile,
                                  presenter->applyFullscreenTileDirective(std::move(directive)), std::move(late));
}

boost::asio::awaitable<CompanionTileExitResult> awaitFullscreenTileExitWithinDeadline(
    foundation::Clock& clock, std::shared_ptr<CompanionPresenting> presenter) {
  CompanionTileExitResult late =
      std::unexpected(tileTimedOut(std::nullopt, CompanionFullscreenTileFailure::systemExitPostconditionTimedOut{}));
  co_return co_await answerWithin(clock, CompanionCollaboratorDeadlines::kFullscreenTile,
                                  presenter->awaitFullscreenTileExit(), std::move(late));
}

boost::asio::awaitable<CompanionPresentationStep> closeFullscreenTileWithinDeadline(
    foundation::Clock& clock, std::shared_ptr<CompanionPresenting> presenter) {
  CompanionPresentationStep late =
      std::unexpected(tileTimedOut(std::nullopt, CompanionFullscreenTileFailure::destructionPostconditionTimedOut{}));
  co_return co_await answerWithin(clock, CompanionCollaboratorDeadlines::kFullscreenTile,
                                  presenter->closeFullscreenTile(), std::move(late));
}

}  // namespace wayfern
