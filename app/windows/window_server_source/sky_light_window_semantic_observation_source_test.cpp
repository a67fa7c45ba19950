// The semantic source over the simulated desktop: full screen and space phase sampled on the sampler's
// own thread, reported on change, and the ways a stream ends.
#include "app/windows/window_server_source/sky_light_window_semantic_observation_source.hpp"

#include <gtest/gtest.h>

#include "app/windows/window_server_source/testing/run_until.hpp"
#include "app/windows/window_server_source/testing/window_server_source_fixture.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using SemanticCall = platform::SimulatedDesktopOperation;
using SemanticSampleFailure = WindowSystemSemanticSnapshotFailure;
using SemanticSamplePlain = WindowSystemSemanticSnapshotFailure::Plain;

WindowObservedFact unavailableFact(WindowObservedFactKind kind, SemanticSampleFailure failure) {
  const auto fact = kind == WindowObservedFactKind::fullscreen ? WindowSystemSemanticFact::fullscreen
                                                               : WindowSystemSemanticFact::desktopSpaceTransitionPhase;
  return WindowObservedFact::unavailable{kind, WindowEvidenceSource::displaySystem,
                                         WindowSourceUnavailabilityReason::systemSemanticSnapshot{fact, std::move(failure)}};
}

class SkyLightWindowSemanticObservationSourceTest : public testing::WindowServerSourceFixture {
 protected:
  SkyLightWindowSemanticObservationSourceTest() {
    addWindow(kWindow);
    desktop->setSpace(1, {platform::kWindowedSpaceType, platform::SpaceTransform::identity()});
  }
  ~SkyLightWindowSemanticObservationSourceTest() override {
    readers.clear();
    source.reset();
    io.poll();
  }

  void makeSource(std::shared_ptr<platform::WindowSpaceOperations> operations, foundation::Clock* sourceClock = nullptr) {
    auto made = SkyLightWindowSemanticObservationSource::make(io.get_executor(), sourceClock ? *sourceClock : clock, blocking,
                                                              std::move(operations), 50ms);
    ASSERT_TRUE(made);
    source = std::move(*made);
  }

  bool runUntil(const std::function<bool()>& done) { return testing::runIoUntil(io, done); }

  testing::SourceEventReader& read(WindowIdentity identity) {
    auto observing = foundation::testing::futureOfAwaitable(io.get_executor(), source->observe(identity));
    EXPECT_TRUE(runUntil([&] { return foundation::test_support::isReady(observing); }));
    auto stream = observing.get();
    EXPECT_TRUE(stream);
    readers.push_back(std::make_unique<testing::SourceEventReader>(io.get_executor(), std::move(stream).value()));
    io.poll();
    return *readers.back();
  }

  // One interval, and the sample it takes, to its end: every sampling task asleep again.
  void tick() {
    const auto sleeping = clock.pendingSleeperCount();
    advance(50ms);
    EXPECT_TRUE(runUntil([&] { return clock.pendingSleeperCount() == sleeping; }));
  }

  std::shared_ptr<SkyLightWindowSemanticObservationSource> source;
  std::vector<std::unique_ptr<testing::SourceEventReader>> readers;
};

TEST_F(SkyLightWindowSemanticObservationSourceTest, TheIntervalMustBePositive) {
  EXPECT_EQ(SkyLightWindowSemanticObservationSource::make(io.get_executor(), clock, blocking, desktop, 0ns).error(),
            SkyLightSemanticObservationConfigurationError(SkyLightSemanticObservationConfigurationError::nonPositiveInterval{0ns}));
  EXPECT_TRUE(SkyLightWindowSemanticObservationSource::make(io.get_executor(), clock, blocking, desktop, 1ns));
}

TEST_F(SkyLightWindowSemanticObservationSourceTest, ReportsBothFactsFirstThenEachChangeOnce) {
  makeSource(desktop);
  auto& reader = read(kWindow);
  ASSERT_EQ(testing::eventsOf(reader).size(), 1u);
  EXPECT_EQ(testing::factsOf(testing::eventsOf(reader)[0]),
            (std::vector<WindowObservedFact>{WindowObservedFact::fullscreen{WindowFullscreen::windowed},
                                             WindowObservedFact::spacePhase{DesktopSpacePhase::stable}}));
  const auto evidence =
      std::get<WindowObservationEvent::observed>(testing::eventsOf(reader)[0].value).batch.observations()[0].evidence.primary();
  EXPECT_EQ(evidence.source, WindowEvidenceSource::displaySystem);
  EXPECT_EQ(evidence.reliability, WindowEvidenceReliability::corroborated);

  tick();
  EXPECT_EQ(testing::eventsOf(reader).size(), 1u);

  desktop->setSpace(1, {platform::kWindowedSpaceType, {1, 0, 0, 1, -300, 0}});  // sliding away
  tick();
  ASSERT_EQ(testing::eventsOf(reader).size(), 2u);
  EXPECT_EQ(testing::factsOf(testing::eventsOf(reader)[1]),
            std::vector<WindowObservedFact>{WindowObservedFact::spacePhase{DesktopSpacePhase::transitioning}});
  tick();
  EXPECT_EQ(testing::eventsOf(reader).size(), 2u);
  desktop->setSpace(1, {platform::kFullscreenSpaceType, platform::SpaceTransform::identity()});
  tick();
  ASSERT_EQ(testing::eventsOf(reader).size(), 3u);
  EXPECT_EQ(testing::factsOf(testing::eventsOf(reader)[2]),
            (std::vector<WindowObservedFact>{WindowObservedFact::fullscreen{WindowFullscreen::fullscreen},
                                             WindowObservedFact::spacePhase{DesktopSpacePhase::stable}}));

  desktop->setSpace(1, {2, platform::SpaceTransform::identity()});
  tick();
  ASSERT_EQ(testing::eventsOf(reader).size(), 4u);
  EXPECT_EQ(testing::factsOf(testing::eventsOf(reader)[3]),
            std::vector<WindowObservedFact>{
                unavailableFact(WindowObservedFactKind::fullscreen, SemanticSamplePlain::unrecognizedWindowSpaceClassification)});
}

TEST_F(SkyLightWindowSemanticObservationSourceTest, MembershipFailuresMakeBothFactsUnavailableOnce) {
  struct MembershipCase {
    const char* name;
    std::vector<std::uint64_t> spaces;
    SemanticSampleFailure expected;
  };
  const std::vector<MembershipCase> cases = {
      {"no space", {}, SemanticSamplePlain::windowHasNoAssociatedSpace},
      {"two spaces", {1, 2}, SemanticSampleFailure::windowHasMultipleAssociatedSpaces{2}},
  };
  makeSource(desktop);
  auto& reader = read(kWindow);
  std::size_t seen = 1;
  for (const auto& testCase : cases) {
    desktop->setWindowSpaces(kWindow.windowID, testCase.spaces);
    tick();
    ASSERT_EQ(testing::eventsOf(reader).size(), seen + 1) << testCase.name;
    EXPECT_EQ(testing::factsOf(testing::eventsOf(reader)[seen]),
              (std::vector<WindowObservedFact>{unavailableFact(WindowObservedFactKind::fullscreen, testCase.expected),
                                               unavailableFact(WindowObservedFactKind::spacePhase, testCase.expected)}))
        << testCase.name;
    tick();
    EXPECT_EQ(testing::eventsOf(reader).size(), seen + 1) << testCase.name << ": the same failure is not reported again";
    ++seen;
  }
}

TEST_F(SkyLightWindowSemanticObservationSourceTest, WithoutTheFacilityBothFactsAreUnavailableAndStaySo) {
  makeSource(nullptr);
  auto& reader = read(kWindow);
  const SemanticSampleFailure missing = SemanticSampleFailure::capabilityUnavailable{WindowManagementSystemCapability::windowSpaceMembership};
  ASSERT_EQ(testing::eventsOf(reader).size(), 1u);
  EXPECT_EQ(testing::factsOf(testing::eventsOf(reader)[0]),
            (std::vector<WindowObservedFact>{unavailableFact(WindowObservedFactKind::fullscreen, missing),
                                             unavailableFact(WindowObservedFactKind::spacePhase, missing)}));
  tick();
  tick();
  EXPECT_EQ(testing::eventsOf(reader).size(), 1u);
  EXPECT_FALSE(reader.ended());
}

TEST(SkyLightWindowSemanticSamplerTest, ASpaceChangeBetweenTheTwoMembershipReadsSpoilsTheSample) {
  auto desktop = std::make_shared<platform::SimulatedDesktop>();
  desktop->addWindow(testing::simulatedWindow({812, 4410}, {0, 0, 10, 10}, {2}));
  const SkyLightOperationBridge bridge(desktop);
  const auto evidence = WindowEvidence::fresh(WindowEvidenceSource::displaySystem,
                                              WindowEvidenceReliability::corroborated, std::chrono::system_clock::now());
  const std::vector<std::uint64_t> firstReading{1};
  const auto sample = SkyLightWindowSemanticSampler::sample(bridge, {812, 4410}, firstReading, evidence);
  const SemanticSampleFailure changed = SemanticSamplePlain::spaceMembershipChangedDuringSample;
  EXPECT_EQ(sample.fullscreen, SkyLightSemanticReading<WindowFullscreen>{changed});
  EXPECT_EQ(sample.spacePhase, SkyLightSemanticReading<DesktopSpacePhase>{changed});
}

TEST_F(SkyLightWindowSemanticObservationSourceTest, LettingTheStreamGoStopsItsSampling) {
  makeSource(desktop);
  auto& reader = read(kWindow);
  tick();
  const auto calls = desktop->callCount(SemanticCall::copySpaces);
  reader.release();
  io.poll();
  EXPECT_EQ(source->streamCount(), 0u);
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
  advance(200ms);
  EXPECT_EQ(desktop->callCount(SemanticCall::copySpaces), calls);
}

TEST_F(SkyLightWindowSemanticObservationSourceTest, OneTickSamplesEveryStreamAndEachKeepsItsOwnReadings) {
  addWindow(kOtherWindow);
  desktop->setSpace(2, {platform::kWindowedSpaceType, platform::SpaceTransform::identity()});
  makeSource(desktop);
  auto& first = read(kWindow);
  auto& second = read(kOtherWindow);
  EXPECT_EQ(clock.pendingSleeperCount(), 1u) << "one timer for both streams";

  const auto callsBefore = desktop->callCount(SemanticCall::copySpaces);
  tick();
  EXPECT_EQ(desktop->callCount(SemanticCall::copySpaces), callsBefore + 4) << "both windows, two membership reads each";
  EXPECT_EQ(testing::eventsOf(first).size(), 1u);
  EXPECT_EQ(testing::eventsOf(second).size(), 1u);

  const auto lastFactsOf = [](const testing::SourceEventReader& reader) {
    return testing::factsOf(testing::eventsOf(reader).back());
  };
  // Only the window whose space changed hears of it.
  desktop->setWindowSpaces(kOtherWindow.windowID, {2});
  desktop->setSpace(2, {platform::kWindowedSpaceType, {1, 0, 0, 1, -300, 0}});
  tick();
  EXPECT_EQ(testing::eventsOf(first).size(), 1u);
  ASSERT_EQ(testing::eventsOf(second).size(), 2u);
  EXPECT_EQ(lastFactsOf(second), std::vector<WindowObservedFact>{WindowObservedFact::spacePhase{DesktopSpacePhase::transitioning}});

  // Letting one stream go leaves the other sampled; letting the last go stops the tick.
  first.release();
  io.poll();
  desktop->setSpace(2, {platform::kFullscreenSpaceType, {1, 0, 0, 1, -300, 0}});
  tick();
  ASSERT_EQ(testing::eventsOf(second).size(), 3u);
  EXPECT_EQ(lastFactsOf(second), std::vector<WindowObservedFact>{WindowObservedFact::fullscreen{WindowFullscreen::fullscreen}});
  second.release();
  io.poll();
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);

  // A stream observed afterwards starts the tick again.
  auto& again = read(kWindow);
  EXPECT_EQ(clock.pendingSleeperCount(), 1u);
  desktop->setSpace(1, {platform::kWindowedSpaceType, {1, 0, 0, 1, 0, -40}});
  tick();
  ASSERT_EQ(testing::eventsOf(again).size(), 2u);
}

TEST_F(SkyLightWindowSemanticObservationSourceTest, AFailingClockEndsTheStream) {
  testing::FailingSleepClock failing(clock);
  makeSource(desktop, &failing);
  auto& reader = read(kWindow);
  failing.failSleeps();
  advance(50ms);
  ASSERT_TRUE(runUntil([&] { return reader.ended(); }));
  EXPECT_EQ(std::get<WindowObservationEvent::sourceFailed>(testing::eventsOf(reader).back().value).error,
            WindowObservationSourceError(WindowObservationSourceError::displaySystem{DisplaySystemObservationFailure::clockFailure}));
}

TEST_F(SkyLightWindowSemanticObservationSourceTest, TheSourceGoingAwayEndsEveryStream) {
  makeSource(desktop);
  auto& reader = read(kWindow);
  source.reset();
  io.poll();
  EXPECT_TRUE(reader.ended());
}

}  // namespace
}  // namespace wayfern
