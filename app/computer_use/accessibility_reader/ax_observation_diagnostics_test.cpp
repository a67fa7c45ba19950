#include "app/computer_use/accessibility_reader/ax_observation_diagnostics.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class ObservationDiagnosticsTest : public ReaderFixture {
 protected:
  MacOSComputerAXObservationDiagnostics& observe() {
    (void)observingReader();
    return *diagnostics;
  }
};

TEST_F(ObservationDiagnosticsTest, TheMonitorRegistersWhatTheTargetAcceptsAndCountsEveryNotification) {
  const auto button = element("AXButton");
  auto monitor = MacOSComputerAXCacheInvalidation::make(accessibility, clock, button, clock.now() + 1s);
  ASSERT_TRUE(monitor);
  EXPECT_EQ(monitor->names().size(), kCacheInvalidationNotifications.size());
  EXPECT_LT(std::chrono::abs(accessibility.messagingTimeout(application) - 200ms), 1us) << "0.2 s as a 32-bit float";
  const auto before = monitor->currentEpoch();
  accessibility.postNotification(application, "AXLayoutChanged");
  accessibility.postNotification(application, "AXUIElementDestroyed");
  EXPECT_EQ(monitor->currentEpoch(), before + 2);
  monitor.reset();
  EXPECT_EQ(accessibility.notificationRegistrationCount(), 0u);
  EXPECT_EQ(accessibility.observerCount(), 0u);
}

TEST_F(ObservationDiagnosticsTest, AMonitorIsRefusedOrCutShortByTheTargetTheDeadlineAndCancellation) {
  const auto button = element("AXButton");
  EXPECT_EQ(MacOSComputerAXCacheInvalidation::make(accessibility, clock, button, clock.now()), nullptr)
      << "deadline passed";
  EXPECT_EQ(accessibility.observerCount(), 0u);
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(MacOSComputerAXCacheInvalidation::make(accessibility, clock, button, clock.now() + 1s, stop.get_token()),
            nullptr);

  accessibility.failNextCalls(Call::addNotification, Error::notificationUnsupported, 2);
  const auto partial = MacOSComputerAXCacheInvalidation::make(accessibility, clock, button, clock.now() + 1s);
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->names(), std::vector<std::string_view>(kCacheInvalidationNotifications.begin() + 2,
                                                            kCacheInvalidationNotifications.end()));

  accessibility.failNextCalls(Call::addNotification, Error::notificationUnsupported, kCacheInvalidationNotifications.size());
  EXPECT_EQ(MacOSComputerAXCacheInvalidation::make(accessibility, clock, button, clock.now() + 1s), nullptr);
}

TEST_F(ObservationDiagnosticsTest, AnUnmonitorableProcessIsNeverCachedButStillCountsUnavailableReads) {
  const auto button = element("AXButton");
  accessibility.failNextCalls(Call::createObserver, Error::cannotComplete);
  auto& observation = observe();
  EXPECT_FALSE(observation.ensureInvalidationMonitor(button));
  EXPECT_FALSE(observation.ensureInvalidationMonitor(button)) << "not tried again";
  EXPECT_EQ(accessibility.callCount(Call::createObserver), 1u);
  observation.storeCachedAttributeValue(MacOSComputerAXObservedValue::none(), button, "AXTitle", std::nullopt);
  EXPECT_EQ(observation.cachedAttributeValue(button, "AXTitle"), std::nullopt);
  observation.recordUnavailableAttribute(button, Attribute::title);
  EXPECT_EQ(observation.unavailableAttributes().at("title"), 1);
}

TEST_F(ObservationDiagnosticsTest, AChangeEmptiesEveryCacheAndValuesReadBeforeItAreNotKept) {
  const auto list = element("AXList");
  auto& observation = observe();
  ASSERT_TRUE(observation.ensureInvalidationMonitor(list));
  const auto revision = observation.dropInvalidatedCaches();
  observation.storeCachedAttributeValue(MacOSComputerAXObservedValue::none(), list, "AXTitle", revision);
  observation.storeCachedChildren({{}, false}, list, false, revision);
  observation.storeRange(list, "AXChildren", 0, 200, {element("AXRow")}, revision);
  EXPECT_EQ(observation.cachedAttributeValue(list, "AXTitle"), MacOSComputerAXObservedValue::none());
  EXPECT_EQ(observation.cachedChildCount(), 1) << "an empty list takes one place";
  EXPECT_EQ(observation.rangedElementCount(), 1);

  announceChange();
  EXPECT_EQ(observation.cachedAttributeValue(list, "AXTitle"), std::nullopt);
  EXPECT_EQ(observation.cachedChildren(list, false), std::nullopt);
  EXPECT_EQ(observation.cachedRange(list, "AXChildren", 0, 1, 200), std::nullopt);
  EXPECT_EQ(observation.cachedValueCount() + observation.cachedChildCount() + observation.rangedElementCount(), 0);
  observation.storeCachedChildren({{}, false}, list, false, revision);
  EXPECT_EQ(observation.cachedChildren(list, false), std::nullopt) << "read before the change";

  EXPECT_EQ(foundation::writeJson(observation.evidenceJSON().value()).value(),
            R"({"cacheInvalidations":1,"traversalLimited":false,"unavailableAttributes":{}})");
  EXPECT_EQ(observation.coverageStopReason(), ComputerSearchCoverageStopReason::accessibilityReadIncomplete);
}

TEST_F(ObservationDiagnosticsTest, RecordsCountEveryReadAndListAnElementOnce) {
  const auto list = element("AXList");
  auto& observation = observe();
  EXPECT_EQ(observation.evidenceJSON(), std::nullopt);
  EXPECT_EQ(observation.coverageStopReason(), std::nullopt);
  observation.recordUnavailableAttribute(list, Attribute::children);
  observation.recordUnavailableAttribute(list, Attribute::children);
  EXPECT_EQ(observation.unavailableAttributes().at("children"), 2);
  EXPECT_TRUE(observation.isChildrenUnavailable(list));
  EXPECT_EQ(observation.coverageStopReason(), ComputerSearchCoverageStopReason::childrenReadFailed);
  observation.markTraversalLimited();
  EXPECT_EQ(observation.coverageStopReason(), ComputerSearchCoverageStopReason::traversalLimitReached);
}

TEST_F(ObservationDiagnosticsTest, ChildListsKeepTheFirstStoreAndStayWithinTheirBudget) {
  auto& observation = observe();
  const auto first = element("AXList");
  const MacOSComputerChildSelection one{{{0, element("AXRow"), MacOSComputerChildVisibilityEvidence::filteredChildren}}, false};
  observation.storeCachedChildren(one, first, true, std::nullopt);
  observation.storeCachedChildren({{}, true}, first, true, std::nullopt);
  EXPECT_EQ(observation.cachedChildren(first, true), one);
  EXPECT_EQ(observation.cachedChildren(first, false), std::nullopt) << "the other variant is another entry";

  MacOSComputerChildSelection big;
  for (std::int64_t i = 0; i < kObservationCacheLimit - 1; ++i) {
    big.children.push_back({i, first, MacOSComputerChildVisibilityEvidence::filteredChildren});
  }
  const auto second = element("AXList");
  observation.storeCachedChildren(big, second, false, std::nullopt);
  EXPECT_EQ(observation.cachedChildCount(), kObservationCacheLimit);
  const auto third = element("AXList");
  observation.storeCachedChildren({{}, false}, third, false, std::nullopt);
  EXPECT_EQ(observation.cachedChildren(third, false), std::nullopt);
}

TEST_F(ObservationDiagnosticsTest, ANotificationFromAnotherThreadReachesTheNextLookUp) {
  const auto button = element("AXButton");
  auto& observation = observe();
  ASSERT_TRUE(observation.ensureInvalidationMonitor(button));
  observation.storeCachedAttributeValue(MacOSComputerAXObservedValue::none(), button, "AXTitle", std::nullopt);
  std::jthread poster([&] { announceChange(); });
  poster.join();
  EXPECT_EQ(observation.cachedAttributeValue(button, "AXTitle"), std::nullopt);
  EXPECT_EQ(observation.revision(), 1);
}

}  // namespace
}  // namespace wayfern
