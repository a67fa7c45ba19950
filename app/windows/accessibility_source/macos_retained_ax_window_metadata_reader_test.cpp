#include "app/windows/accessibility_source/macos_retained_ax_window_metadata_reader.hpp"

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>

#include "app/windows/accessibility_source/testing/accessibility_source_fixture.hpp"

namespace wayfern {
namespace {

using platform::AccessibilityValue;
using ReadReason = RetainedAXMetadataReason;
using Resolution = MacOSRetainedAXWindowMetadataResolution;
using std::chrono::milliseconds;

constexpr WindowIdentity kRead = testing::AccessibilitySourceWorld::kTarget;

// The reader over a hand-made operation: it answers `answer` after `delay` on the virtual clock, and
// says whether it was cancelled.
struct RaceWorld {
  struct Seen {
    bool cancelled = false;
    std::optional<foundation::ContinuousClock::time_point> deadline;
  };

  MacOSRetainedAXWindowMetadataReader reader(milliseconds delay, Resolution answer) {
    auto operation = [this, delay, answer](WindowIdentity, std::optional<foundation::Uuid>,
                                           foundation::ContinuousClock::time_point deadline)
        -> boost::asio::awaitable<Resolution> {
      seen->deadline = deadline;
      try {
        co_await clock.sleepFor(delay);
      } catch (...) {
        seen->cancelled = true;
        throw;
      }
      co_return answer;
    };
    auto retention = [](WindowIdentity, foundation::Uuid) -> boost::asio::awaitable<bool> { co_return true; };
    return {std::move(operation), std::move(retention), std::chrono::seconds(1), io.get_executor(), &clock};
  }

  boost::asio::io_context io;
  foundation::test_support::PollGuard guard{io.get_executor()};
  foundation::VirtualClock clock;
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
};

TEST(MacOSRetainedAXWindowMetadataReader, AnswersOnceWithTheOperationTheDeadlineOrTheCallersCancellation) {
  const auto ambiguous = Resolution::failed(ReadReason::retainedObservationAmbiguous);
  struct RaceCase {
    const char* name;
    milliseconds operationTakes;
    // Cancels the caller then, when given.
    std::optional<milliseconds> cancelAfter;
    Resolution expected;
    milliseconds answeredAfter;
    bool operationCancelled;
  };
  const RaceCase cases[] = {
      {"the operation answers", milliseconds(300), std::nullopt, ambiguous, milliseconds(300), false},
      {"the operation is too slow", milliseconds(5000), std::nullopt, Resolution::failed(ReadReason::retainedMetadataReadTimedOut),
       milliseconds(1000), true},
      {"the caller gives up", milliseconds(5000), milliseconds(200), Resolution::failed(ReadReason::retainedMetadataReadCancelled),
       milliseconds(200), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RaceWorld world;
    const auto reader = world.reader(c.operationTakes, ambiguous);
    const auto start = world.clock.now();
    const auto deadline = world.clock.continuousNow() + std::chrono::seconds(1);
    boost::asio::cancellation_signal callerCancel;
    auto read = foundation::testing::futureOfAwaitable(world.io.get_executor(), reader.read(kRead, std::nullopt),
                                                       callerCancel.slot());
    world.io.poll();
    std::optional<foundation::Clock::TimePoint> answeredAt;
    const auto until = start + std::chrono::seconds(6);
    while (!answeredAt && world.clock.now() < until) {
      if (c.cancelAfter && world.clock.now() - start == *c.cancelAfter) {
        callerCancel.emit(boost::asio::cancellation_type::terminal);
        world.io.poll();
      }
      if (foundation::test_support::isReady(read)) {
        answeredAt = world.clock.now();
        break;
      }
      world.clock.advance(milliseconds(100), [&] { world.io.poll(); });
    }
    ASSERT_TRUE(answeredAt);
    EXPECT_EQ(read.get(), c.expected);
    EXPECT_EQ(*answeredAt - start, c.answeredAfter);
    world.io.poll();
    EXPECT_EQ(world.seen->cancelled, c.operationCancelled);
    EXPECT_EQ(world.seen->deadline, deadline);
  }
}

class RetainedMetadataSourceTest : public testing::AccessibilitySourceFixture {
 protected:
  RetainedMetadataSourceTest() {
    accessibility.setAttribute(window, "AXTitle", AccessibilityValue::string("Quarterly report"));
    accessibility.setAttributeError(window, "AXURL", platform::AccessibilityError::noValue);
    accessibility.setAttribute(window, "AXDocument", AccessibilityValue::url("file:///home/a/report.ods"));
  }
  MacOSRetainedAXWindowMetadataReader metadataReader() {
    return retainedMetadataReaderOver(source, io.get_executor(), clock, std::chrono::seconds(1));
  }
  template <typename T>
  T settle(boost::asio::awaitable<T> operation) {
    auto result = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation));
    io.poll();
    EXPECT_TRUE(foundation::test_support::isReady(result));
    return result.get();
  }
};

TEST_F(RetainedMetadataSourceTest, ReadsThroughTheOneRegistrationObservingTheWindow) {
  startReading();
  const auto registration = source->registrationIDs(kTarget).at(0);
  const auto resolution = settle(metadataReader().read(kTarget, registration));
  ASSERT_TRUE(resolution.metadata());
  EXPECT_EQ(resolution.metadata()->registrationID, registration);
  EXPECT_EQ(resolution.metadata()->title, MacOSRetainedAXMetadataField<std::string>::ofValue("Quarterly report"));
  EXPECT_EQ(resolution.metadata()->frame, MacOSRetainedAXMetadataField<RawWindowFrame>::ofValue(
                                              {{100, 200, 800, 600}, WindowCoordinateSpace::accessibilityGlobalTopLeft}));
  EXPECT_EQ(resolution.metadata()->url, MacOSRetainedAXMetadataField<std::string>::ofValue("file:///home/a/report.ods"));
  EXPECT_TRUE(settle(metadataReader().retentionCheck(kTarget, registration)));
  // The stream goes on.
  EXPECT_FALSE(reader(0).ended());
}

TEST_F(RetainedMetadataSourceTest, TheRegistrationMustBeTheOnlyOneAndTheExpectedOne) {
  makeSource();
  const auto unavailable = settle(metadataReader().read(kTarget, std::nullopt));
  EXPECT_EQ(unavailable, Resolution::failed(ReadReason::retainedObservationUnavailable));

  startReading();
  const auto registration = source->registrationIDs(kTarget).at(0);
  EXPECT_EQ(settle(metadataReader().read(kTarget, foundation::Uuid::random())),
            Resolution::failed(ReadReason::retainedObservationRegistrationChanged));
  EXPECT_EQ(accessibility.attributeReadCount(window, "AXTitle"), 0u);
  EXPECT_FALSE(settle(metadataReader().retentionCheck({kTarget.windowID + 1, kTarget.processID}, registration)));
  EXPECT_FALSE(settle(metadataReader().retentionCheck(kTarget, foundation::Uuid::random())));

  startReading();
  EXPECT_EQ(settle(metadataReader().read(kTarget, std::nullopt)), Resolution::failed(ReadReason::retainedObservationAmbiguous));
  EXPECT_FALSE(settle(metadataReader().retentionCheck(kTarget, registration)));
}

TEST_F(RetainedMetadataSourceTest, ATargetThatNeverAnswersEndsTheReadWithinItsBudget) {
  startReading();
  accessibility.setNeverAnswers(kTarget.processID, true);
  const auto start = clock.now();
  auto read = foundation::testing::futureOfAwaitable(io.get_executor(), metadataReader().read(kTarget, std::nullopt));
  io.poll();
  for (int step = 0; step < 20 && !foundation::test_support::isReady(read); ++step) advance(milliseconds(100));
  ASSERT_TRUE(foundation::test_support::isReady(read));
  const auto resolution = read.get();
  ASSERT_TRUE(resolution.failure());
  EXPECT_EQ(foundation::caseName(resolution.failure()->reason), "retainedWindowIdentityUnavailable");
  EXPECT_LE(clock.now() - start, std::chrono::seconds(1));
  EXPECT_NEAR(std::chrono::duration<double>(accessibility.messagingTimeout(window)).count(), 0.2, 1e-6);
}

TEST_F(RetainedMetadataSourceTest, AReleasedSourceGivesNothing) {
  startReading();
  const auto registration = source->registrationIDs(kTarget).at(0);
  const auto released = metadataReader();
  readers.clear();
  source.reset();
  io.poll();
  EXPECT_EQ(settle(released.read(kTarget, std::nullopt)), Resolution::failed(ReadReason::retainedObservationSourceUnavailable));
  EXPECT_FALSE(settle(released.retentionCheck(kTarget, registration)));
}

}  // namespace
}  // namespace wayfern
