#include "app/companion/presentation/bounded_calls/companion_bounded_collaborators.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <functional>
#include <string>
#include <vector>

#include "app/companion/presentation/testing/scripted_companion_presenter.hpp"
#include "app/companion/surface/companion_surface_model.hpp"
#include "app/companion/presentation/testing/scripted_target_work.hpp"
#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern::companion_bounded_collaborators_tests {
namespace {

using namespace companion_presentation_testing;
using std::chrono::milliseconds;

constexpr WindowIdentity kTarget{4201, 5150};
constexpr AccessibilityFailureCode kCouldNotComplete = AccessibilityFailureCode::Case::cannotComplete;

CompanionTargetWindowGeometryOperation operationWith(CompanionTargetWindowGeometryIntent intent) {
  CompanionTargetWindowGeometryOperation operation;
  operation.id = CompanionTargetWindowOperationID::random();
  operation.snapshotToken.identity = kTarget;
  operation.expectedFrame = testing::globalRect(100, 100, 800, 600);
  operation.requestedFrame = testing::globalRect(100, 100, 600, 600);
  operation.intent = intent;
  return operation;
}

// A visible directive, as the surface model issues it for a revision-1 snapshot of the target.
CompanionSurfaceDirective someDirective() {
  const CompanionActivationContext context{CompanionActivationID{foundation::Uuid::random()}, SurfaceID::random(),
                                           kTarget};
  WindowSnapshot snapshot = WindowSnapshot::initial(WindowObservationID::random(), kTarget);
  snapshot.revision = 1;
  CompanionSurfaceModel surface(context.surfaceID);
  EXPECT_TRUE(surface.configureActivation(context, snapshot).has_value());
  return *surface.present(testing::globalRect(1000, 100, 430, 640));
}

class CompanionBoundedCollaboratorsTest : public ::testing::Test {
 protected:
  boost::asio::io_context io;
  foundation::VirtualClock clock;
  foundation::test_support::PollGuard guard{io.get_executor()};
  std::shared_ptr<ScriptedTargetWindowOperator> zurirevi = std::make_shared<ScriptedTargetWindowOperator>();
  std::shared_ptr<ScriptedTargetMainWindowReader> reader = std::make_shared<ScriptedTargetMainWindowReader>();
  std::shared_ptr<ScriptedTargetActivator> activator = std::make_shared<ScriptedTargetActivator>();
  std::shared_ptr<ScriptedCompanionPresenter> presenter = std::make_shared<ScriptedCompanionPresenter>();
};

// A collaborator that never answers is cancelled at its deadline and the call fails as its collaborator
// would for a request that could not complete; a moment earlier it still waits.
TEST_F(CompanionBoundedCollaboratorsTest, ACallThatNeverAnswersFailsAtItsDeadlineAndIsCancelled) {
  using Intent = CompanionTargetWindowGeometryIntent;
  using Attribute = CompanionTargetGeometryAttribute;
  struct Case {
    std::string name;
    milliseconds deadline;
    std::function<boost::asio::awaitable<bool>()> call;  // true when it failed as expected
    std::function<bool()> cancelled;
  };
  const auto geometryCase = [this](Intent intent, Attribute attribute) {
    return [this, intent, attribute]() -> boost::asio::awaitable<bool> {
      zurirevi->replies.holdNext();
      auto result = co_await performGeometryOperationWithinDeadline(clock, zurirevi, operationWith(intent));
      co_return !result && result.error() == CompanionTargetWindowGeometryOperationFailure::attributeWrite{
                                                 kTarget, attribute, kCouldNotComplete};
    };
  };
  const std::vector<Case> cases{
      {"shrink", CompanionCollaboratorDeadlines::kTargetOperation, geometryCase(Intent::reserveWidth, Attribute::size),
       [this] { return zurirevi->replies.held().wasCancelled(); }},
      {"move", CompanionCollaboratorDeadlines::kTargetOperation,
       geometryCase(Intent::reservePosition, Attribute::position),
       [this] { return zurirevi->replies.held().wasCancelled(); }},
      {"restore width", CompanionCollaboratorDeadlines::kTargetOperation,
       geometryCase(Intent::restoreWidth, Attribute::size), [this] { return zurirevi->replies.held().wasCancelled(); }},
      {"group move", CompanionCollaboratorDeadlines::kTargetOperation,
       geometryCase(Intent::moveWindowGroup, Attribute::position),
       [this] { return zurirevi->replies.held().wasCancelled(); }},
      {"main window read", CompanionCollaboratorDeadlines::kMainWindowRead,
       [this]() -> boost::asio::awaitable<bool> {
         reader->replies.holdNext();
         auto result = co_await readMainWindowWithinDeadline(clock, reader, kTarget);
         co_return !result && result.error() == CompanionTargetMainWindowReadingFailure::mainWindowReadFailed{
                                                    kTarget.processID, kCouldNotComplete};
       },
       [this] { return reader->replies.held().wasCancelled(); }},
      {"activation", CompanionCollaboratorDeadlines::kTargetActivation,
       [this]() -> boost::asio::awaitable<bool> {
         activator->replies.holdNext();
         CompanionTargetActivationRequest request;
         request.snapshotToken.identity = kTarget;
         auto result = co_await activateTargetWithinDeadline(clock, activator, request);
         co_return !result && result.error() == CompanionTargetActivationFailure::applicationFrontmostWriteFailed{
                                                    kTarget.processID, kCouldNotComplete};
       },
       [this] { return activator->replies.held().wasCancelled(); }},
      {"tile entry", CompanionCollaboratorDeadlines::kFullscreenTile,
       [this]() -> boost::asio::awaitable<bool> {
         presenter->replies.tileDirectives.holdNext();
         const CompanionSurfaceDirective directive = someDirective();
         auto result = co_await applyFullscreenTileDirectiveWithinDeadline(clock, presenter, directive);
         co_return !result &&
             result.error() == CompanionPresentationFailure::fullscreenTile{
                                   directive.commandID, CompanionFullscreenTileFailure::enterPostconditionTimedOut{}};
       },
       [this] { return presenter->replies.tileDirectives.held().wasCancelled(); }},
      {"tile exit", CompanionCollaboratorDeadlines::kFullscreenTile,
       [this]() -> boost::asio::awaitable<bool> {
         presenter->replies.tileExits.holdNext();
         auto result = co_await awaitFullscreenTileExitWithinDeadline(clock, presenter);
         co_return !result &&
             result.error() == CompanionPresentationFailure::fullscreenTile{
                                   std::nullopt, CompanionFullscreenTileFailure::systemExitPostconditionTimedOut{}};
       },
       [this] { return presenter->replies.tileExits.held().wasCancelled(); }},
      {"tile close", CompanionCollaboratorDeadlines::kFullscreenTile,
       [this]() -> boost::asio::awaitable<bool> {
         presenter->replies.tileCloses.holdNext();
         auto result = co_await closeFullscreenTileWithinDeadline(clock, presenter);
         co_return !result &&
             result.error() == CompanionPresentationFailure::fullscreenTile{
                                   std::nullopt, CompanionFullscreenTileFailure::destructionPostconditionTimedOut{}};
       },
       [this] { return presenter->replies.tileCloses.held().wasCancelled(); }},
  };
  for (const Case& bounded : cases) {
    SCOPED_TRACE(bounded.name);
    auto outcome = boost::asio::co_spawn(io, bounded.call(), boost::asio::use_future);
    io.poll();
    clock.advance(bounded.deadline - milliseconds(1), [this] { io.poll(); });
    EXPECT_FALSE(foundation::test_support::isReady(outcome)) << "ended before its deadline";
    clock.advance(milliseconds(1), [this] { io.poll(); });
    ASSERT_TRUE(foundation::test_support::isReady(outcome));
    EXPECT_TRUE(outcome.get());
    EXPECT_TRUE(bounded.cancelled());
  }
}

TEST_F(CompanionBoundedCollaboratorsTest, AnAnswerInTimePassesThroughUnchanged) {
  const CompanionTargetWindowGeometryOperation operation =
      operationWith(CompanionTargetWindowGeometryIntent::reserveWidth);
  const auto failure = CompanionTargetWindowGeometryOperationFailure::frameChanged{operation.expectedFrame,
                                                                                   testing::globalRect(0, 0, 10, 10)};
  auto& held = zurirevi->replies.holdNext();
  auto outcome = boost::asio::co_spawn(io, performGeometryOperationWithinDeadline(clock, zurirevi, operation),
                                       boost::asio::use_future);
  io.poll();
  clock.advance(CompanionCollaboratorDeadlines::kTargetOperation - milliseconds(1), [this] { io.poll(); });
  held.release(std::unexpected(failure));
  io.poll();
  ASSERT_TRUE(foundation::test_support::isReady(outcome));
  auto result = outcome.get();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), failure);
  EXPECT_FALSE(held.wasCancelled());
  EXPECT_EQ(zurirevi->operations, std::vector<CompanionTargetWindowGeometryOperation>{operation});
}

}  // namespace
}  // namespace wayfern::companion_bounded_collaborators_tests
