#include "app/windows/workspace_sources/ns_workspace_desktop_space_change_source.hpp"

#include <gtest/gtest.h>

#include "app/windows/workspace_sources/testing/simulated_desktop_source_fixture.hpp"

namespace wayfern {
namespace {

using SpaceEvent = DesktopSpaceChangeEvent;
using SpaceReading = DesktopSpaceFrontmostApplicationReading;
using SpaceReadingReason = DesktopSpaceFrontmostApplicationUnavailableReason;
using SpaceReader = testing::ObservationStreamReader<SpaceEvent>;
namespace space_notification = platform::workspace_notification;

class SpaceChangeSourceTest : public testing::SimulatedDesktopSourceFixture {
 protected:
  void TearDown() override {
    readers.clear();
    source.reset();
    io.poll();
  }

  SpaceReader& open() {
    readers.push_back(std::make_unique<SpaceReader>(io.get_executor(), settle(source->observeSpaceChanges()), &clock));
    io.poll();
    return *readers.back();
  }

  std::shared_ptr<NSWorkspaceDesktopSpaceChangeSource> source =
      NSWorkspaceDesktopSpaceChangeSource::make(io.get_executor(), desktop);
  std::vector<std::unique_ptr<SpaceReader>> readers;
};

TEST_F(SpaceChangeSourceTest, EveryChangeCarriesTheFrontmostApplicationReadThenWithOneObservationTime) {
  struct FrontmostCase {
    const char* name;
    std::optional<std::int32_t> frontmost;
    std::function<bool(const SpaceReading&)> expected;
  };
  const FrontmostCase cases[] = {
      {"a frontmost application", kFrontmost,
       [](const SpaceReading& reading) {
         const auto* available = std::get_if<SpaceReading::available>(&reading.value);
         return available != nullptr && available->processID == kFrontmost;
       }},
      {"none", std::nullopt,
       [](const SpaceReading& reading) {
         const auto* unavailable = std::get_if<SpaceReading::unavailable>(&reading.value);
         return unavailable != nullptr &&
                unavailable->reason == SpaceReadingReason(SpaceReadingReason::noFrontmostApplication{});
       }},
      {"process 0", 0,
       [](const SpaceReading& reading) {
         const auto* unavailable = std::get_if<SpaceReading::unavailable>(&reading.value);
         return unavailable != nullptr &&
                unavailable->reason == SpaceReadingReason(SpaceReadingReason::invalidProcessID{0});
       }},
  };
  auto& reader = open();
  EXPECT_TRUE(reader.arrivals().empty());
  for (const auto& [name, frontmost, expected] : cases) {
    SCOPED_TRACE(name);
    desktop->setFrontmostApplication(frontmost);
    post(space_notification::activeSpaceDidChange);
    ASSERT_FALSE(reader.arrivals().empty());
    const auto& changed = std::get<SpaceEvent::changed>(reader.arrivals().back().event.value);
    EXPECT_TRUE(expected(changed.frontmostApplication));
    EXPECT_EQ(changed.evidence.source, WindowEvidenceSource::systemNotification);
    EXPECT_EQ(changed.evidence.reliability, WindowEvidenceReliability::authoritative);
    const auto& readingEvidence = std::visit([](const auto& reading) { return reading.evidence; },
                                             changed.frontmostApplication.value);
    EXPECT_EQ(readingEvidence.source, WindowEvidenceSource::workspace);
    EXPECT_EQ(readingEvidence.observedAt, changed.evidence.observedAt);
    EXPECT_NE(readingEvidence.id, changed.evidence.id);
  }
  EXPECT_EQ(reader.arrivals().size(), 3u);
}

TEST_F(SpaceChangeSourceTest, ANotificationUnderAnotherNameIsAFailure) {
  std::optional<std::expected<void, DesktopSpaceChangeFailure>> outcome;
  auto subscription = std::make_shared<WorkspaceSpaceSubscription>(
      foundation::Uuid::random(), desktop,
      [&outcome](std::expected<void, DesktopSpaceChangeFailure> given) { outcome = std::move(given); });
  subscription->handleNotification({"screensDidWake", std::nullopt});
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->has_value());
  EXPECT_EQ(outcome->error(), DesktopSpaceChangeFailure(DesktopSpaceChangeFailure::unexpectedNotification{"screensDidWake"}));
}

TEST_F(SpaceChangeSourceTest, EachStreamHasItsOwnObserverWhichGoesWithIt) {
  auto& first = open();
  auto& second = open();
  EXPECT_EQ(desktop->workspaceObserverCount(), 2u);
  post(space_notification::activeSpaceDidChange);
  EXPECT_EQ(first.arrivals().size(), 1u);
  EXPECT_EQ(second.arrivals().size(), 1u);
  first.release();
  io.poll();
  EXPECT_EQ(desktop->workspaceObserverCount(), 1u);
  EXPECT_EQ(source->subscriptionCount(), 1u);
  source.reset();
  io.poll();
  EXPECT_TRUE(second.ended());
  EXPECT_EQ(desktop->workspaceObserverCount(), 0u);
}

}  // namespace
}  // namespace wayfern
