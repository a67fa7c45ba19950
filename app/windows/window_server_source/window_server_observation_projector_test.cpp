// The projector reports a fact only when it changed, and compares unusable bounds by kind.
#include "app/windows/window_server_source/window_server_observation_projector.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "app/windows/window_server_source/cg_window_record_reader.hpp"

namespace wayfern {
namespace {

constexpr WindowIdentity kProjected{812, 4410};

WindowEvidence projectionEvidence() { return windowServerEvidence(std::chrono::system_clock::now()); }

WindowServerRecordSample recordSample(GeometryRect bounds, std::optional<bool> onScreen = true) {
  const auto topology = testing::singleDisplayTopology();
  WindowServerVisibilityReading visibility = WindowServerVisibilityReading::unavailable{};
  if (onScreen) visibility = WindowServerVisibilityReading::available{*onScreen};
  return {kProjected, bounds, CGWindowRecordReader().readGeometry(bounds, topology), projectionEvidence(), 0,
          visibility};
}

WindowServerMissingSample missingSample() { return {kProjected, projectionEvidence()}; }

std::vector<WindowObservedFactKind> kindsOf(const WindowServerObservationBatch& batch) {
  std::vector<WindowObservedFactKind> kinds;
  for (const auto* observation : {&batch.geometry, &batch.lifecycle, &batch.visibility}) {
    if (*observation) kinds.push_back((*observation)->fact.kind());
  }
  return kinds;
}

bool isUnavailable(const std::optional<WindowObservation>& observation) {
  return observation && std::holds_alternative<WindowObservedFact::unavailable>(observation->fact.value);
}

using Kind = WindowObservedFactKind;

TEST(WindowServerObservationProjectorTest, ReportsEveryFactFirstThenOnlyChanges) {
  WindowServerObservationProjector projector;
  const auto first = projector.projectRecord(recordSample({100, 200, 800, 600}));
  EXPECT_EQ(kindsOf(first), (std::vector{Kind::geometry, Kind::lifecycle, Kind::visibility}));
  EXPECT_EQ(first.lifecycle->fact, WindowObservedFact(WindowObservedFact::lifecycle{WindowLifecycle::live}));
  EXPECT_EQ(first.lifecycle->evidence.primary().source, WindowEvidenceSource::windowServer);
  EXPECT_EQ(first.lifecycle->evidence.primary().reliability, WindowEvidenceReliability::provisional);

  EXPECT_TRUE(projector.projectRecord(recordSample({100, 200, 800, 600})).isEmpty());
  const auto hidden = projector.projectRecord(recordSample({100, 200, 800, 600}, false));
  EXPECT_EQ(kindsOf(hidden), (std::vector{Kind::visibility}));
  EXPECT_EQ(hidden.visibility->fact,
            WindowObservedFact(WindowObservedFact::visibility{WindowVisibility::notOrderedOnScreen}));

  auto minimised = recordSample({100, 200, 800, 600}, false);
  minimised.isMinimized = true;
  const auto iconified = projector.projectRecord(minimised);
  EXPECT_EQ(kindsOf(iconified), (std::vector{Kind::lifecycle}));
  EXPECT_EQ(iconified.lifecycle->fact,
            WindowObservedFact(WindowObservedFact::lifecycle{WindowLifecycle::minimized}));
  EXPECT_EQ(projector.projectRecord(recordSample({100, 200, 800, 600}, false)).lifecycle->fact,
            WindowObservedFact(WindowObservedFact::lifecycle{WindowLifecycle::live}));

  const auto flagless = projector.projectRecord(recordSample({100, 200, 800, 600}, std::nullopt));
  EXPECT_EQ(flagless.visibility->fact,
            WindowObservedFact(WindowObservedFact::unavailable{
                Kind::visibility, WindowEvidenceSource::windowServer,
                WindowSourceUnavailabilityReason::windowServerFieldUnavailable{WindowServerRecordField::isOnScreen}}));
}

TEST(WindowServerObservationProjectorTest, AMissingRecordMakesEveryFactUnavailableOnceAndARecordRestoresThem) {
  for (const bool seenBefore : {true, false}) {
    WindowServerObservationProjector projector;
    if (seenBefore) projector.projectRecord(recordSample({100, 200, 800, 600}));
    const auto missing = projector.projectMissing(missingSample());
    EXPECT_EQ(kindsOf(missing), (std::vector{Kind::geometry, Kind::lifecycle, Kind::visibility}));
    for (const auto* observation : {&missing.geometry, &missing.lifecycle, &missing.visibility}) {
      ASSERT_TRUE(isUnavailable(*observation));
      EXPECT_EQ(std::get<WindowObservedFact::unavailable>((*observation)->fact.value).reason,
                WindowSourceUnavailabilityReason(WindowSourceUnavailabilityReason::windowServerRecordMissing{}));
    }
    EXPECT_TRUE(projector.projectMissing(missingSample()).isEmpty());
    const auto back = projector.projectRecord(recordSample({100, 200, 800, 600}));
    EXPECT_EQ(kindsOf(back), (std::vector{Kind::geometry, Kind::lifecycle, Kind::visibility}));
  }
}

TEST(WindowServerObservationProjectorTest, UnusableBoundsCompareByKind) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  WindowServerObservationProjector projector;
  const auto first = projector.projectRecord(recordSample({nan, 0, 10, 10}));
  EXPECT_TRUE(isUnavailable(first.geometry));
  // Another non-finite frame is the same unavailability.
  EXPECT_TRUE(projector.projectRecord(recordSample({0, nan, 20, 20})).isEmpty());
  // A zero size is another.
  EXPECT_TRUE(isUnavailable(projector.projectRecord(recordSample({0, 0, 0, 20})).geometry));

  // Ambiguous over displays 1 and 2, then 2 and 1: the lists differ, so it is reported again.
  using SelectionFailure = DisplaySelectionError;
  const auto ambiguous = [](std::vector<std::uint32_t> displays) {
    return WindowServerGeometryReading::unavailable{WindowGeometryNormalizationError::displaySelectionFailed{
        SelectionFailure::ambiguousIntersection{testing::globalRect(0, 0, 10, 10), std::move(displays)}}};
  };
  EXPECT_FALSE(projector.projectGeometry(ambiguous({1, 2}), kProjected, projectionEvidence()).isEmpty());
  EXPECT_FALSE(projector.projectGeometry(ambiguous({2, 1}), kProjected, projectionEvidence()).isEmpty());
  EXPECT_TRUE(projector.projectGeometry(ambiguous({2, 1}), kProjected, projectionEvidence()).isEmpty());
}

TEST(WindowServerObservationProjectorTest, NativeGeometryReadingsShareThePolledGeometry) {
  WindowServerObservationProjector projector;
  const auto polled = recordSample({100, 200, 800, 600});
  projector.projectRecord(polled);
  EXPECT_TRUE(projector.projectGeometry(polled.geometry, kProjected, projectionEvidence()).isEmpty());

  const auto moved = recordSample({300, 200, 800, 600});
  const auto native = projector.projectGeometry(moved.geometry, kProjected, projectionEvidence());
  EXPECT_EQ(kindsOf(native), (std::vector{Kind::geometry}));
  // The next poll that sees the same geometry has nothing to report.
  EXPECT_TRUE(projector.projectRecord(moved).isEmpty());
}

}  // namespace
}  // namespace wayfern
