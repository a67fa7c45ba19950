#include <gtest/gtest.h>

#include <functional>

#include "app/windows/observation_controller/testing/controller_test_fixture.hpp"

namespace wayfern {
namespace {

using HandlingEvent = WindowObservationControllerEvent;
using HandlingFailure = WindowObservationControllerFailure;
using BatchFailure = WindowObservationBatchValidationFailure;
using HandlingSource = WindowEvidenceSource;
using Fact = WindowObservedFact;
using FactKind = WindowObservedFactKind;

class WindowObservationEventHandlingTest : public testing::ControllerTestFixture {
 protected:
  static WindowObservationEvent batchOf(std::vector<WindowObservation> observations) {
    return WindowObservationEvent::observed{testing::batchOf(std::move(observations))};
  }
  static WindowObservation observationFrom(HandlingSource source, Fact fact, WindowIdentity identity = kTarget,
                                           std::vector<WindowEvidence> supporting = {}) {
    return testing::observationOf(identity, std::move(fact), testing::evidenceOf(source), std::move(supporting));
  }
  static Fact unavailableFrom(HandlingSource source, FactKind kind, WindowSourceUnavailabilityReason reason) {
    return Fact::unavailable{kind, source, std::move(reason)};
  }
};

TEST_F(WindowObservationEventHandlingTest, RefusedEventsEndTheControllerWithTheirFailure) {
  const WindowIdentity other{813, kTarget.processID};
  const auto geometry = Fact::geometry{testing::geometryAt(0, 0)};
  const auto ended = WindowSourceUnavailabilityReason::observationStreamEnded{HandlingSource::windowServer};
  const auto invalidPayload = [](HandlingSource source) {
    return HandlingFailure(HandlingFailure::observation{source, WindowObservationSourceError::invalidPayload{source}});
  };
  struct RefusalCase {
    const char* name;
    std::function<void()> send;
    HandlingFailure expected;
  };
  const RefusalCase cases[] = {
      {"the second observation names another window",
       [&] {
         windowServer->send(batchOf({observationFrom(HandlingSource::windowServer, geometry),
                                     observationFrom(HandlingSource::windowServer,
                                                     Fact::visibility{WindowVisibility::orderedOnScreen}, other)}));
       },
       HandlingFailure::observationBatch{HandlingSource::windowServer,
                                         BatchFailure::identityMismatch{1, kTarget, other}}},
      {"a fact and its unavailability in one batch",
       [&] {
         windowServer->send(
             batchOf({observationFrom(HandlingSource::windowServer, geometry),
                      observationFrom(HandlingSource::windowServer,
                                      unavailableFrom(HandlingSource::windowServer, FactKind::geometry, ended))}));
       },
       HandlingFailure::observationBatch{HandlingSource::windowServer,
                                         BatchFailure::duplicateFact{FactKind::geometry, 0, 1}}},
      {"supporting evidence of another source",
       [&] {
         windowServer->send(batchOf({observationFrom(HandlingSource::windowServer, geometry, kTarget,
                                                     {testing::evidenceOf(HandlingSource::accessibility)})}));
       },
       HandlingFailure::observationBatch{
           HandlingSource::windowServer,
           BatchFailure::evidenceSourceMismatch{0,
                                                FactKind::geometry,
                                                HandlingSource::windowServer,
                                                {HandlingSource::windowServer, HandlingSource::accessibility}}}},
      {"an unavailable fact naming another source",
       [&] {
         accessibility->send(
             batchOf({observationFrom(HandlingSource::accessibility,
                                      unavailableFrom(HandlingSource::windowServer, FactKind::lifecycle, ended))}));
       },
       HandlingFailure::observationBatch{
           HandlingSource::accessibility,
           BatchFailure::unavailableSourceMismatch{0, FactKind::lifecycle, HandlingSource::accessibility,
                                                   HandlingSource::windowServer}}},
      {"the reducer refuses the batch",
       [&] {
         accessibility->send(batchOf(
             {observationFrom(HandlingSource::accessibility,
                              unavailableFrom(HandlingSource::accessibility, FactKind::geometry,
                                              WindowSourceUnavailabilityReason::windowServerRecordMissing{}))}));
       },
       HandlingFailure::reduction{WindowSnapshotReductionError::sourceUnavailabilityReasonMismatch{
           HandlingSource::accessibility, HandlingSource::windowServer}}},
      {"a geometry interaction from the window server",
       [&] {
         windowServer->send(WindowObservationEvent::geometryInteraction{
             kTarget, WindowGeometryInteractionKind::moved, testing::evidenceOf(HandlingSource::windowServer)});
       },
       invalidPayload(HandlingSource::windowServer)},
      {"an interaction whose evidence is of another source",
       [&] {
         accessibility->send(WindowObservationEvent::geometryInteraction{
             kTarget, WindowGeometryInteractionKind::moved, testing::evidenceOf(HandlingSource::windowServer)});
       },
       invalidPayload(HandlingSource::accessibility)},
      {"another window closed",
       [&] {
         windowServer->send(
             WindowObservationEvent::targetClosed{other, testing::evidenceOf(HandlingSource::windowServer)});
       },
       invalidPayload(HandlingSource::windowServer)},
      {"another process ended",
       [&] {
         accessibility->send(
             WindowObservationEvent::processTerminated{77, testing::evidenceOf(HandlingSource::accessibility)});
       },
       invalidPayload(HandlingSource::accessibility)},
  };
  for (const auto& [name, send, expected] : cases) {
    SCOPED_TRACE(name);
    makeController();
    startReading();
    send();
    io.poll();
    ASSERT_EQ(eventNames().back(), "failed");
    EXPECT_EQ(std::get<HandlingEvent::failed>(lastEvent().value).failure, expected);
    EXPECT_TRUE(reader->ended());
    EXPECT_EQ(controller->snapshot().revision, 0u);
  }
}

TEST_F(WindowObservationEventHandlingTest, InteractionsOfTheAccessibilitySourceCoalesceAndLeaveTheSnapshotAlone) {
  makeController();
  auto stream = startController();
  ASSERT_TRUE(stream);
  const WindowEvidence resized = testing::evidenceOf(HandlingSource::accessibility);
  accessibility->send(WindowObservationEvent::geometryInteraction{kTarget, WindowGeometryInteractionKind::moved,
                                                                  testing::evidenceOf(HandlingSource::accessibility)});
  accessibility->send(
      WindowObservationEvent::geometryInteraction{kTarget, WindowGeometryInteractionKind::resized, resized});
  io.poll();
  reader.emplace(io.get_executor(), std::move(*stream));
  io.poll();
  const auto interactions = reader->eventsOf<HandlingEvent::targetGeometryInteraction>();
  ASSERT_EQ(interactions.size(), 1u);
  EXPECT_EQ(interactions.front(),
            (HandlingEvent::targetGeometryInteraction{WindowGeometryInteractionKind::resized, resized}));
  EXPECT_EQ(controller->snapshot().revision, 0u);
  EXPECT_EQ(controller->state(), WindowObservationController::State::running);
}

TEST_F(WindowObservationEventHandlingTest, ASupplementaryStreamEndIsAnIncidentAndTheControllerRunsOn) {
  startReading();
  accessibility->latestStream()->finish();
  io.poll();
  const auto incidents = reader->eventsOf<HandlingEvent::supplementarySourceFailed>();
  ASSERT_EQ(incidents.size(), 1u);
  EXPECT_EQ(incidents.front().incident.connection,
            WindowObservationSupplementaryConnection(
                WindowObservationSupplementaryConnection::observation{HandlingSource::accessibility}));
  EXPECT_EQ(
      incidents.front().incident.failure,
      WindowObservationSupplementarySourceFailure(WindowObservationSupplementarySourceFailure::streamEndedUnexpectedly{
          WindowObservationStream::observation{HandlingSource::accessibility}}));
  EXPECT_EQ(controller->state(), WindowObservationController::State::running);
  windowServer->send(observed(Fact::visibility{WindowVisibility::orderedOnScreen}, HandlingSource::windowServer));
  io.poll();
  EXPECT_EQ(eventNames().back(), "snapshot");
}

}  // namespace
}  // namespace wayfern
