#include "app/computer_use/scroll_poster/window_addressed_scroll_poster.hpp"
#include "app/computer_use/scroll_poster/blocking_window_addressed_scroll_poster.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <future>
#include <string>
#include <thread>

#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using RoutingCase = ComputerScrollWindowRoutingFailure::Case;
using PostOutcome = std::expected<void, ComputerScrollWindowRoutingFailure>;

// The window server's side as the poster sees it: what it looked up and what it was handed. The
// pacing and cancellation under test live wholly in this process.
class RecordingEventFramework final : public WindowAddressedEventFramework {
 public:
  struct Posted {
    WindowAddressedPreparedEvent event;
    std::int32_t processID = 0;
  };

  WindowLocationSetter lookUpSymbol(std::string_view name) override {
    lookedUp.emplace_back(name);
    if (!hasSetter) return {};
    return [](WindowAddressedPreparedEvent& event, platform::DesktopPoint local) { event.windowLocation = local; };
  }
  bool deliversTo(const MacOSComputerWindowAddressedEventRoute&) override { return targetTakesEvents; }
  void postToProcess(const WindowAddressedPreparedEvent& event, std::int32_t processID) override {
    posted.push_back({event, processID});
  }

  bool hasSetter = true;
  bool targetTakesEvents = true;
  std::vector<std::string> lookedUp;
  std::vector<Posted> posted;
};

MacOSComputerWindowAddressedEvent addressed(MacOSComputerPointerEventType type, std::uint32_t windowID,
                                            std::uint32_t delayMicroseconds = 0, std::int32_t processID = 501) {
  MacOSComputerWindowAddressedEvent event;
  event.event.type = type;
  event.event.firstWheel = -3;
  event.route = {.processID = processID, .windowID = windowID, .screenPoint = {140, 260}, .windowLocalPoint = {40, 60}};
  event.delayBeforeMicroseconds = delayMicroseconds;
  return event;
}

MacOSComputerWindowAddressedEvent scroll(std::uint32_t windowID, std::uint32_t delayMicroseconds = 0) {
  return addressed(MacOSComputerPointerEventType::scrollWheel, windowID, delayMicroseconds);
}

class WindowAddressedScrollPosting : public ::testing::Test {
 protected:
  std::future<PostOutcome> start(std::vector<MacOSComputerWindowAddressedEvent> batch) {
    auto outcome = boost::asio::co_spawn(io, poster.post(std::move(batch)),
                                         boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
    settle();
    return outcome;
  }
  PostOutcome postNow(std::vector<MacOSComputerWindowAddressedEvent> batch) {
    auto outcome = start(std::move(batch));
    EXPECT_EQ(outcome.wait_for(0s), std::future_status::ready) << "the batch waited although nothing asked it to";
    return outcome.get();
  }
  void advance(std::chrono::microseconds by) {
    clock.advance(by, [this] { settle(); });
    settle();
  }
  void settle() {
    io.restart();
    io.poll();
  }

  boost::asio::io_context io;
  foundation::VirtualClock clock;
  std::shared_ptr<RecordingEventFramework> framework = std::make_shared<RecordingEventFramework>();
  MacOSComputerWindowAddressedScrollPoster poster{clock, framework};
  boost::asio::cancellation_signal cancel;
};

TEST_F(WindowAddressedScrollPosting, PostsAnEventWithoutDelayAtOnceAddressedToItsWindow) {
  ASSERT_TRUE(postNow({scroll(77)}).has_value());
  ASSERT_EQ(framework->posted.size(), 1u);
  const auto& posted = framework->posted.front();
  EXPECT_EQ(posted.processID, 501);
  EXPECT_EQ(posted.event.event.windowID, 77u);
  EXPECT_EQ(posted.event.event.location, (platform::DesktopPoint{140, 260}));
  EXPECT_EQ(posted.event.windowLocation, (platform::DesktopPoint{40, 60}));
  EXPECT_EQ(posted.event.event.firstWheel, -3);
  EXPECT_EQ(posted.event.timestampNanoseconds,
            static_cast<std::uint64_t>(std::chrono::nanoseconds(clock.now().time_since_epoch()).count()));
  EXPECT_EQ(framework->lookedUp, std::vector<std::string>{"CGEventSetWindowLocation"});
}

TEST_F(WindowAddressedScrollPosting, RefusesABatchThatIsNotScrollingOneWindowBeforeAnythingElse) {
  using Type = MacOSComputerPointerEventType;
  struct Case {
    std::string name;
    std::vector<MacOSComputerWindowAddressedEvent> batch;
  };
  const std::vector<Case> cases = {
      {"an empty batch", {}},
      {"a mouse event after a scroll", {scroll(77), addressed(Type::leftMouseDown, 77)}},
      {"a pointer move", {addressed(Type::mouseMoved, 77)}},
      {"two windows of one process", {scroll(77), scroll(78)}},
      {"two processes", {scroll(77), addressed(Type::scrollWheel, 77, 0, 502)}},
  };
  for (const auto& invalid : cases) {
    for (const bool withFramework : {true, false}) {
      const MacOSComputerWindowAddressedScrollPoster checked(clock, withFramework ? framework : nullptr);
      auto outcome = boost::asio::co_spawn(io, checked.post(invalid.batch), boost::asio::use_future);
      settle();
      ASSERT_EQ(outcome.wait_for(0s), std::future_status::ready) << invalid.name;
      EXPECT_EQ(outcome.get(), std::unexpected(ComputerScrollWindowRoutingFailure::of(RoutingCase::eventBatchInvalid)))
          << invalid.name << (withFramework ? "" : " without a framework");
    }
  }
  EXPECT_TRUE(framework->lookedUp.empty());
  EXPECT_TRUE(framework->posted.empty());
}

TEST_F(WindowAddressedScrollPosting, PostsNothingWhenTheFrameworkCannotAddressTheWindow) {
  const MacOSComputerWindowAddressedScrollPoster unopened(clock, nullptr);
  auto outcome = boost::asio::co_spawn(io, unopened.post({scroll(77)}), boost::asio::use_future);
  settle();
  EXPECT_EQ(outcome.get(), std::unexpected(ComputerScrollWindowRoutingFailure::of(RoutingCase::frameworkUnavailable)));

  framework->hasSetter = false;
  EXPECT_EQ(postNow({scroll(77)}), std::unexpected(ComputerScrollWindowRoutingFailure::of(RoutingCase::windowLocationSetterUnavailable)));
  framework->hasSetter = true;
  framework->targetTakesEvents = false;
  EXPECT_EQ(postNow({scroll(77)}), std::unexpected(ComputerScrollWindowRoutingFailure::of(RoutingCase::frameworkUnavailable)));
  EXPECT_TRUE(framework->posted.empty());
}

TEST_F(WindowAddressedScrollPosting, SleepsADelayInSlicesOfTenMilliseconds) {
  auto outcome = start({scroll(77, 25'000)});
  for (const auto slice : {10'000us, 10'000us}) {
    EXPECT_EQ(clock.pendingSleeperCountDueBy(clock.now() + slice - 1us), 0u);
    EXPECT_EQ(clock.pendingSleeperCountDueBy(clock.now() + slice), 1u);
    advance(slice);
    EXPECT_TRUE(framework->posted.empty());
  }
  EXPECT_EQ(clock.pendingSleeperCountDueBy(clock.now() + 4'999us), 0u);
  EXPECT_EQ(clock.pendingSleeperCountDueBy(clock.now() + 5'000us), 1u);
  const auto due = clock.now() + 5'000us;
  advance(5'000us);
  ASSERT_EQ(outcome.wait_for(0s), std::future_status::ready);
  EXPECT_TRUE(outcome.get().has_value());
  ASSERT_EQ(framework->posted.size(), 1u);
  EXPECT_EQ(framework->posted.front().event.timestampNanoseconds,
            static_cast<std::uint64_t>(std::chrono::nanoseconds(due.time_since_epoch()).count()));
}

TEST_F(WindowAddressedScrollPosting, ACancelledCallerLearnsWhetherAnEventWentOut) {
  struct Case {
    std::string name;
    std::chrono::microseconds cancelAfter;
    bool eventSubmitted;
    std::size_t posted;
  };
  const std::vector<Case> cases = {
      {"during the first event's delay", 15'000us, false, 0},
      {"during the second event's delay", 45'000us, true, 1},
  };
  for (const auto& when : cases) {
    framework->posted.clear();
    auto outcome = start({scroll(77, 20'000), scroll(77, 40'000), scroll(77)});
    advance(when.cancelAfter);
    cancel.emit(boost::asio::cancellation_type::terminal);
    settle();
    ASSERT_EQ(outcome.wait_for(0s), std::future_status::ready) << when.name;
    EXPECT_EQ(outcome.get(), std::unexpected(ComputerScrollWindowRoutingFailure::inputCancelledAfter(when.eventSubmitted)))
        << when.name;
    EXPECT_EQ(framework->posted.size(), when.posted) << when.name;
    EXPECT_EQ(clock.pendingSleeperCount(), 0u) << when.name;
  }
}

TEST_F(WindowAddressedScrollPosting, AButtonBatchCutShortReleasesTheButtonsItPressed) {
  using Type = MacOSComputerPointerEventType;
  const auto startButtons = [&](std::vector<MacOSComputerWindowAddressedEvent> batch) {
    auto outcome = boost::asio::co_spawn(io, poster.postButtons(std::move(batch)),
                                         boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
    settle();
    return outcome;
  };
  const auto typesPosted = [&] {
    std::vector<Type> types;
    for (const auto& posted : framework->posted) types.push_back(posted.event.event.type);
    return types;
  };
  // Scrolls go through `post`; a button batch holds none.
  auto mixed = startButtons({addressed(Type::leftMouseDown, 77), scroll(77)});
  ASSERT_EQ(mixed.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(mixed.get(), std::unexpected(ComputerScrollWindowRoutingFailure::of(RoutingCase::eventBatchInvalid)));
  EXPECT_TRUE(framework->posted.empty());

  struct Case {
    std::string name;
    std::chrono::microseconds cancelAfter;
    std::vector<Type> posted;
  };
  const std::vector<Case> cases = {
      {"before the press", 5'000us, {}},
      {"while the button is held", 30'000us, {Type::mouseMoved, Type::leftMouseDown, Type::leftMouseUp}},
      {"after the release", 80'000us, {Type::mouseMoved, Type::leftMouseDown, Type::leftMouseDragged, Type::leftMouseUp}},
  };
  for (const auto& when : cases) {
    SCOPED_TRACE(when.name);
    framework->posted.clear();
    // A drag: moved there, pressed, dragged, released, then one more move.
    auto outcome = startButtons({addressed(Type::mouseMoved, 77, 10'000), addressed(Type::leftMouseDown, 77),
                                 addressed(Type::leftMouseDragged, 77, 40'000), addressed(Type::leftMouseUp, 77),
                                 addressed(Type::mouseMoved, 77, 40'000)});
    advance(when.cancelAfter);
    cancel.emit(boost::asio::cancellation_type::terminal);
    settle();
    ASSERT_EQ(outcome.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(outcome.get(), std::unexpected(ComputerScrollWindowRoutingFailure::inputCancelledAfter(!when.posted.empty())));
    EXPECT_EQ(typesPosted(), when.posted);
  }
}

// The blocking route, as the pointer executors call it from a thread of their own: a scroll starts 10 ms
// after the previous one ended at the earliest, also when it comes in another request.
TEST_F(WindowAddressedScrollPosting, AScrollStartsTenMillisecondsAfterThePreviousOneEnded) {
  const MacOSComputerBlockingWindowAddressedScrollPoster blocking(clock, framework);
  const std::stop_source stop;
  const auto postOnAThread = [&] {
    return std::async(std::launch::async, [&] { return blocking.post({scroll(77)}, stop.get_token()); });
  };
  const auto parked = [&] { return clock.waitForSleepers(1, 30s) && clock.pendingSleeperCount() == 1; };

  auto first = postOnAThread();
  ASSERT_EQ(first.wait_for(30s), std::future_status::ready) << "the first scroll waited for no earlier one";
  ASSERT_TRUE(first.get().has_value());
  auto second = postOnAThread();
  ASSERT_TRUE(parked()) << "the second scroll did not wait";
  EXPECT_EQ(framework->posted.size(), 1u);
  EXPECT_EQ(clock.pendingSleeperCountDueBy(clock.now() + 9'999us), 0u);
  EXPECT_EQ(clock.pendingSleeperCountDueBy(clock.now() + 10'000us), 1u);
  clock.advance(10ms);
  ASSERT_EQ(second.wait_for(30s), std::future_status::ready);
  ASSERT_TRUE(second.get().has_value());
  EXPECT_EQ(framework->posted.size(), 2u);

  // Once the spacing has passed, the next one goes at once.
  clock.advance(10ms);
  auto third = postOnAThread();
  ASSERT_EQ(third.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(third.get().has_value());
  EXPECT_EQ(framework->posted.size(), 3u);
}

}  // namespace
}  // namespace wayfern
