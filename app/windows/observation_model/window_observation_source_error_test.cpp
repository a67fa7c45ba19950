#include "app/windows/observation_model/window_observation_source_error.hpp"

#include <gtest/gtest.h>

#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "app/windows/observation_model/window_observation_event.hpp"

namespace wayfern {
namespace {

using AXFailure = AccessibilityObservationFailure;
using Code = AccessibilityFailureCode::Case;
using Native = NativeWindowObservationFailure;
using Nested = NestedNativeWindowObservationFailure;

TEST(WindowObservationSourceError, AccessibilityFailuresCompareEveryPayloadField) {
  const WindowIdentity window{7, 70};
  EXPECT_EQ(AXFailure(AXFailure::attributeRead{window, AccessibilityAttribute::position, Code::cannotComplete}),
            AXFailure(AXFailure::attributeRead{window, AccessibilityAttribute::position, Code::cannotComplete}));
  EXPECT_NE(AXFailure(AXFailure::attributeRead{window, AccessibilityAttribute::position, Code::cannotComplete}),
            AXFailure(AXFailure::attributeRead{window, AccessibilityAttribute::position, Code::noValue}));
  EXPECT_NE(AXFailure(AXFailure::windowEnumerationIncomplete{window, {Code::noValue, Code::failure}}),
            AXFailure(AXFailure::windowEnumerationIncomplete{window, {Code::failure, Code::noValue}}));
  EXPECT_NE(AXFailure(AXFailure::unexpectedNotification{"AXMoved"}),
            AXFailure(AXFailure::unexpectedNotification{"AXResized"}));
}

TEST(WindowObservationSourceError, RawTextsConvertOnlyOnAnExactMatch) {
  EXPECT_EQ(accessibilityNotificationKind("moved"), AccessibilityNotificationKind::moved);
  EXPECT_EQ(accessibilityNotificationKind("Moved"), std::nullopt);
  EXPECT_EQ(foundation::caseName(AccessibilityNotificationKind::destroyed), "destroyed");
  EXPECT_EQ(nativeWindowObservationOperation("updateWindowInterests"),
            NativeWindowObservationOperation::updateWindowInterests);
  EXPECT_EQ(nativeWindowObservationOperation("readbounds"), std::nullopt);
}

TEST(WindowObservationSourceError, SetupAndCleanupFailuresNest) {
  const Native registration = Native::operation{{NativeWindowObservationOperation::registerNotification, -3}};
  const Native removal = Native::cleanup{{{NativeWindowObservationOperation::removeNotification, -4}}};
  const Native inner = Native::setupAndCleanup{Nested(registration), Nested(removal)};
  const Native outer = Native::setupAndCleanup{Nested(inner), Nested(Native::apiUnavailable{})};
  const auto& nested = std::get<Native::setupAndCleanup>(outer.value);
  EXPECT_EQ(nested.primary.get(), inner);
  EXPECT_EQ(std::get<Native::setupAndCleanup>(nested.primary.get().value).cleanup.get(), removal);
  EXPECT_NE(outer, Native(Native::setupAndCleanup{Nested(inner), Nested(Native::unsupportedPlatform{})}));
}

TEST(WindowObservationBatch, IsNeverEmptyAndKeepsItsOrder) {
  EXPECT_EQ(WindowObservationBatch::make({}).error(), WindowObservationBatchCreationFailure::empty);
  const WindowIdentity window{1, 2};
  const auto evidence = testing::evidenceOf(WindowEvidenceSource::windowServer);
  std::vector<WindowObservation> observations;
  observations.push_back(
      testing::observationOf(window, WindowObservedFact::lifecycle{WindowLifecycle::live}, evidence));
  observations.push_back(testing::observationOf(
      window,
      WindowObservedFact::unavailable{WindowObservedFactKind::lifecycle, WindowEvidenceSource::windowServer,
                                      WindowSourceUnavailabilityReason::windowServerRecordMissing{}},
      evidence));
  const auto batch = WindowObservationBatch::make(std::move(observations));
  ASSERT_TRUE(batch);
  ASSERT_EQ(batch->observations().size(), 2u);
  EXPECT_TRUE(std::holds_alternative<WindowObservedFact::lifecycle>(batch->observations()[0].fact.value));
  // An unavailable fact's kind is the one it carries.
  EXPECT_EQ(batch->observations()[1].fact.kind(), WindowObservedFactKind::lifecycle);
}

}  // namespace
}  // namespace wayfern
