#include "app/windows/workspace_sources/ns_workspace_application_activation_source.hpp"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <functional>
#include <future>

#include "app/windows/accessibility_source/testing/deferred_accessibility_call_lanes.hpp"
#include "app/windows/workspace_sources/testing/simulated_desktop_source_fixture.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/io_context_wait.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using ActivationEvent = ApplicationActivationEvent;
using ActivationFailure = ApplicationActivationFailure;
using ActivationReader = testing::ObservationStreamReader<ActivationEvent>;
namespace notification = platform::workspace_notification;
using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

// Six observers per stream: activation, termination and the four recovery moments.
constexpr std::size_t kActivationObserversPerStream = 6;

class ActivationSourceTest : public testing::SimulatedDesktopSourceFixture {
 protected:
  void TearDown() override {
    readers.clear();
    source.reset();
    io.poll();
  }

  ActivationReader& open() {
    auto stream = settle(source->observeActivations());
    EXPECT_TRUE(stream.has_value());
    readers.push_back(std::make_unique<ActivationReader>(io.get_executor(), std::move(*stream), &clock));
    io.poll();
    return *readers.back();
  }

  // The process of each `activated` event, and the time since `from` at which it arrived.
  static std::vector<std::pair<std::int32_t, foundation::Clock::Duration>> activations(
      const ActivationReader& reader, foundation::Clock::TimePoint from) {
    std::vector<std::pair<std::int32_t, foundation::Clock::Duration>> found;
    for (const auto& arrival : reader.arrivals()) {
      if (const auto* activated = std::get_if<ActivationEvent::activated>(&arrival.event.value)) {
        found.emplace_back(activated->processID, arrival.at - from);
      }
    }
    return found;
  }

  std::shared_ptr<NSWorkspaceApplicationActivationSource> source =
      NSWorkspaceApplicationActivationSource::make(io.get_executor(), clock, desktop,
                                                   testing::deferredAccessibilityCallLanes(io.get_executor())());
  std::vector<std::unique_ptr<ActivationReader>> readers;
};

TEST_F(ActivationSourceTest, AStreamBeginsWithTheFrontmostApplicationAndFollowsActivationsAndTerminations) {
  auto& reader = open();
  desktop->activateApplication(600);
  io.poll();
  post(notification::didTerminateApplication, 600);

  ASSERT_EQ(reader.arrivals().size(), 3u);
  const auto& first = std::get<ActivationEvent::activated>(reader.arrivals()[0].event.value);
  EXPECT_EQ(first.processID, kFrontmost);
  EXPECT_EQ(first.evidence.source, WindowEvidenceSource::workspace);
  EXPECT_EQ(first.evidence.reliability, WindowEvidenceReliability::authoritative);
  const auto& activated = std::get<ActivationEvent::activated>(reader.arrivals()[1].event.value);
  EXPECT_EQ(activated.processID, 600);
  EXPECT_NE(activated.evidence.id, first.evidence.id);
  EXPECT_EQ(std::get<ActivationEvent::terminated>(reader.arrivals()[2].event.value).processID, 600);
  EXPECT_EQ(source->frontmostApplicationProcessID(), 600);
}

TEST_F(ActivationSourceTest, OpeningFailsWithoutAUsableFrontmostApplicationAndLeavesNothingInstalled) {
  struct FrontmostCase {
    const char* name;
    std::optional<std::int32_t> frontmost;
    ActivationFailure expected;
  };
  const FrontmostCase cases[] = {
      {"none", std::nullopt, ActivationFailure::frontmostApplicationUnavailable{}},
      {"process 0", 0, ActivationFailure::invalidProcessID{0}},
      {"negative process", -7, ActivationFailure::invalidProcessID{-7}},
  };
  for (const auto& [name, frontmost, expected] : cases) {
    SCOPED_TRACE(name);
    desktop->setFrontmostApplication(frontmost);
    const auto stream = settle(source->observeActivations());
    ASSERT_FALSE(stream.has_value());
    EXPECT_EQ(stream.error(), expected);
    EXPECT_EQ(source->frontmostApplicationProcessID().error(), expected);
    EXPECT_EQ(desktop->workspaceObserverCount(), 0u);
    EXPECT_EQ(source->subscriptionCount(), 0u);
  }
}

TEST_F(ActivationSourceTest, ANotificationWithoutAUsableApplicationFailsTheStreamAndEndsIt) {
  struct NotificationCase {
    const char* name;
    std::string_view notification;
    std::optional<std::int32_t> processID;
    ActivationFailure expected;
  };
  const NotificationCase cases[] = {
      {"activation naming no application", notification::didActivateApplication, std::nullopt,
       ActivationFailure::notificationApplicationMissing{ApplicationNotificationKind::activated}},
      {"termination naming no application", notification::didTerminateApplication, std::nullopt,
       ActivationFailure::notificationApplicationMissing{ApplicationNotificationKind::terminated}},
      {"activation of process 0", notification::didActivateApplication, 0, ActivationFailure::invalidProcessID{0}},
      {"termination of a negative process", notification::didTerminateApplication, -3,
       ActivationFailure::invalidProcessID{-3}},
  };
  for (const auto& [name, posted, processID, expected] : cases) {
    SCOPED_TRACE(name);
    auto& reader = open();
    post(posted, processID);
    ASSERT_EQ(reader.arrivals().size(), 2u);
    EXPECT_EQ(std::get<ActivationEvent::sourceFailed>(reader.arrivals().back().event.value).failure, expected);
    EXPECT_TRUE(reader.ended());
    // The ended stream is let go, and its observers with it.
    EXPECT_EQ(source->subscriptionCount(), 0u);
    EXPECT_EQ(desktop->workspaceObserverCount(), 0u);
  }
}

TEST_F(ActivationSourceTest, EachStreamReceivesEveryActivationAndEndingOneRemovesOnlyItsObservers) {
  auto& first = open();
  auto& second = open();
  EXPECT_EQ(desktop->workspaceObserverCount(), 2 * kActivationObserversPerStream);
  desktop->activateApplication(600);
  io.poll();
  EXPECT_EQ(first.arrivals().size(), 2u);
  EXPECT_EQ(second.arrivals().size(), 2u);

  first.release();
  io.poll();
  EXPECT_EQ(desktop->workspaceObserverCount(), kActivationObserversPerStream);
  desktop->activateApplication(700);
  io.poll();
  EXPECT_EQ(first.arrivals().size(), 2u);
  EXPECT_EQ(second.arrivals().size(), 3u);
}

TEST_F(ActivationSourceTest, EveryRecoveryMomentReannouncesTheFrontmostApplicationFourTimes) {
  for (const auto moment : {notification::didWake, notification::screensDidWake, notification::sessionDidBecomeActive,
                            notification::screenIsUnlocked}) {
    SCOPED_TRACE(moment);
    auto& reader = open();
    const auto from = clock.now();
    post(moment);
    advance(10s);
    EXPECT_EQ(activations(reader, from),
              (std::vector<std::pair<std::int32_t, foundation::Clock::Duration>>{
                  {kFrontmost, 0s}, {kFrontmost, 250ms}, {kFrontmost, 1250ms}, {kFrontmost, 3250ms},
                  {kFrontmost, 8250ms}}));
    reader.release();
    io.poll();
  }
}

TEST_F(ActivationSourceTest, ANewRecoveryMomentRestartsTheSequence) {
  auto& reader = open();
  const auto from = clock.now();
  post(notification::didWake);
  advance(1s);
  post(notification::screenIsUnlocked);
  advance(10s);
  EXPECT_EQ(activations(reader, from),
            (std::vector<std::pair<std::int32_t, foundation::Clock::Duration>>{{kFrontmost, 0s},
                                                                               {kFrontmost, 250ms},
                                                                               {kFrontmost, 1250ms},
                                                                               {kFrontmost, 2250ms},
                                                                               {kFrontmost, 4250ms},
                                                                               {kFrontmost, 9250ms}}));
}

TEST_F(ActivationSourceTest, ARecoveryAttemptWithoutAFrontmostApplicationAnnouncesNothingAndTheNextOnesStillRun) {
  auto& reader = open();
  const auto from = clock.now();
  post(notification::didWake);
  desktop->setFrontmostApplication(std::nullopt);
  advance(1s);
  desktop->setFrontmostApplication(600);
  advance(10s);
  EXPECT_EQ(activations(reader, from),
            (std::vector<std::pair<std::int32_t, foundation::Clock::Duration>>{
                {kFrontmost, 0s}, {600, 1250ms}, {600, 3250ms}, {600, 8250ms}}));
}

TEST_F(ActivationSourceTest, EndingTheStreamDuringARecoveryCancelsIt) {
  auto& reader = open();
  post(notification::didWake);
  advance(300ms);
  ASSERT_EQ(reader.arrivals().size(), 2u);
  reader.release();
  io.poll();
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
  EXPECT_EQ(desktop->workspaceObserverCount(), 0u);
  advance(10s);
  EXPECT_EQ(reader.arrivals().size(), 2u);
}

TEST_F(ActivationSourceTest, OtherWorkspaceNotificationsAnnounceNothing) {
  auto& reader = open();
  post(notification::screenParametersDidChange);
  post(notification::activeSpaceDidChange);
  advance(10s);
  EXPECT_EQ(reader.arrivals().size(), 1u);
}

TEST_F(ActivationSourceTest, StartingASubscriptionTwiceAddsNoSecondSetOfObservers) {
  auto subscription = std::make_shared<WorkspaceActivationSubscription>(
      foundation::Uuid::random(), io.get_executor(), clock, desktop,
      testing::deferredAccessibilityCallLanes(io.get_executor())(), [](auto) {});
  subscription->start();
  subscription->start();
  EXPECT_EQ(desktop->workspaceObserverCount(), kActivationObserversPerStream);
  subscription->stop();
  subscription->stop();
  EXPECT_EQ(desktop->workspaceObserverCount(), 0u);
}

TEST_F(ActivationSourceTest, ASourceThatGoesAwayEndsItsStreamsAndRemovesTheirObservers) {
  auto& reader = open();
  source.reset();
  io.poll();
  EXPECT_EQ(desktop->workspaceObserverCount(), 0u);
  EXPECT_TRUE(reader.ended());
  EXPECT_EQ(reader.arrivals().size(), 1u);
}

// The simulated workspace, its frontmost application read as the window server's is: by a wait that a
// debug build refuses on the main executor's strand. `duringRead` runs inside the read.
class WaitingWorkspace final : public platform::WorkspaceEvents {
 public:
  WaitingWorkspace(platform::WorkspaceEvents& workspace, std::function<void()> duringRead)
      : workspace_(workspace), duringRead_(std::move(duringRead)) {}
  std::optional<std::int32_t> frontmostApplicationProcessID() override {
    foundation::assertBlockingAllowed("a frontmost application read");
    const auto frontmost = workspace_.frontmostApplicationProcessID();
    duringRead_();
    return frontmost;
  }
  platform::WorkspaceObserverToken addObserver(std::string_view name,
                                               platform::WorkspaceNotificationHandler handler) override {
    return workspace_.addObserver(name, std::move(handler));
  }
  void removeObserver(platform::WorkspaceObserverToken token) override { workspace_.removeObserver(token); }

 private:
  platform::WorkspaceEvents& workspace_;
  std::function<void()> duringRead_;
};

// The stream's first reading runs on the blocking lane, and an application that comes to the front
// while it is under way is announced after it, not lost.
TEST_F(ActivationSourceTest, TheFirstReadingRunsOnTheBlockingLaneAndANoticeMeanwhileFollowsIt) {
  foundation::BlockingExecutor pool;
  auto strand = boost::asio::make_strand(io.get_executor());
  std::promise<void> noticed;
  auto workspace = std::make_shared<WaitingWorkspace>(*desktop, [&] {
    boost::asio::post(strand, [&] {
      desktop->activateApplication(600);
      noticed.set_value();
    });
    noticed.get_future().wait();
  });
  auto waiting = NSWorkspaceApplicationActivationSource::make(strand, clock, workspace,
                                                              blockingAccessibilityCallLanes(pool)());
  auto stream = foundation::testing::waitOnIoContext(
      io, foundation::testing::futureOfAwaitable(strand, waiting->observeActivations()), std::chrono::seconds(10),
      "the activation stream");
  ASSERT_TRUE(stream);
  ActivationReader reader(io.get_executor(), std::move(*stream), &clock);
  io.poll();
  EXPECT_EQ(activations(reader, clock.now()), (std::vector<std::pair<std::int32_t, foundation::Clock::Duration>>{
                                                   {kFrontmost, {}}, {600, {}}}));
}

// The recovery's readings run on the blocking lane too.
TEST_F(ActivationSourceTest, TheRecoveryReadsTheFrontmostApplicationOnTheBlockingLane) {
  foundation::BlockingExecutor pool;
  auto strand = boost::asio::make_strand(io.get_executor());
  std::vector<WorkspaceActivationSubscription::Outcome> outcomes;
  auto subscription = std::make_shared<WorkspaceActivationSubscription>(
      foundation::Uuid::random(), strand, clock, std::make_shared<WaitingWorkspace>(*desktop, [] {}),
      blockingAccessibilityCallLanes(pool)(), [&](auto outcome) { outcomes.push_back(std::move(outcome)); });
  boost::asio::post(strand, [&] {
    subscription->start();
    desktop->postWorkspaceNotification({std::string(notification::didWake), std::nullopt});
  });
  io.poll();
  advance(250ms);
  EXPECT_TRUE(foundation::testing::runIoContextUntil(io, [&] { return !outcomes.empty(); }, kWaitLimit));
  boost::asio::post(strand, [&] { subscription->stop(); });
  io.poll();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(std::get<WorkspaceActivationSignal>(outcomes.front()),
            WorkspaceActivationSignal(WorkspaceActivationSignal::activated{kFrontmost}));
}

}  // namespace
}  // namespace wayfern
