// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): the accessibility
// observation source over the AT-SPI client and the X11 desktop, with element reads on lanes of a real
// thread pool, watching a window of the desktop target program move, resize, minimise and close.
#include "app/windows/accessibility_source/ax_window_observation_source.hpp"

#include <gtest/gtest.h>

#include <ranges>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "app/windows/accessibility_source/macos_retained_ax_window_metadata_reader.hpp"
#include "app/windows/accessibility_source/testing/accessibility_source_fixture.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/test_bus_connection.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using platform::testing::DesktopSession;
using platform::testing::DesktopTargetProgram;

// The case of the accessibility failure, for a message.
std::string failureName(
    const std::optional<std::expected<ObservationStream<WindowObservationEvent>, WindowObservationSourceError>>& observed) {
  if (!observed || observed->has_value()) return "none";
  const auto* accessibility = std::get_if<WindowObservationSourceError::accessibility>(&observed->error().value);
  if (!accessibility) return "not an accessibility failure";
  return std::to_string(accessibility->failure.value.index());
}

class AXWindowObservationSourceX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    // The session's private bus stands in for the system bus: the test owns the login manager's name.
    loginManager_.emplace(session_->sessionBusAddress());
    loginManager_->own("org.freedesktop.login1");
    auto desktop = platform::X11Desktop::open({.displayName = session_->displayName(),
                                               .callTimeout = std::chrono::seconds(2),
                                               .post = post(),
                                               .connectionLost = {},
                                               .sessionNotifications = {session_->sessionBusAddress(),
                                                                        session_->sessionBusAddress(), std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    ASSERT_TRUE(desktop_->sessionNotificationsListening(std::chrono::seconds(10)));
    auto client = platform::AtspiAccessibilityClient::open(
        {session_->sessionBusAddress(), session_->displayName(), post(), desktop_.get(), desktop_.get(), std::chrono::seconds(5)});
    ASSERT_TRUE(client) << client.error();
    client_ = std::move(*client);
    ASSERT_TRUE(client_->isProcessTrusted()) << client_->busFailure();
    topology_ = std::make_shared<ScreenDesktopTopologyProvider>(desktop_);
    auto source = AXWindowObservationSource::make(
        {io_.get_executor(), clock_, *client_, *desktop_, topology_, blockingAccessibilityCallLanes(*pool_)},
        std::chrono::milliseconds(50));
    ASSERT_TRUE(source);
    source_ = *source;
    auto target = DesktopTargetProgram::start(*session_);
    ASSERT_TRUE(target) << target.error();
    target_ = std::move(*target);
  }
  void TearDown() override {
    reader_.reset();
    source_.reset();
    runFor(std::chrono::milliseconds(50));
    // The registrations' last work (detaching their observers) ends before the client goes.
    pool_.reset();
    client_.reset();
    target_.reset();
    desktop_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  platform::MainContextPost post() {
    return [this](std::function<void()> work) { boost::asio::post(io_, std::move(work)); };
  }
  // Runs the main context until `done` holds or `timeout` passes.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      io_.restart();
      // As on the GTK main thread: an accessibility call made here would stop the test.
      foundation::ScopedDisallowBlocking mainContext(foundation::kGtkMainThread);
      io_.run_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  void runFor(std::chrono::milliseconds duration) {
    runUntil([] { return false; }, duration);
  }

  // Opens the target's main window and reads its stream from the first observation on.
  WindowIdentity observeTargetWindow() {
    const auto window = target_->openWindow("main", "Quarterly report");
    EXPECT_TRUE(window) << window.error();
    if (!window) return {};
    const WindowIdentity identity{*window, static_cast<std::int32_t>(target_->processID())};
    // The window reaches the accessibility tree a little after it is mapped.
    std::optional<std::expected<ObservationStream<WindowObservationEvent>, WindowObservationSourceError>> observed;
    const bool started = runUntil([&] {
      auto attempt = foundation::testing::futureOfAwaitable(io_.get_executor(), source_->observe(identity));
      if (!runUntil([&] { return foundation::test_support::isReady(attempt); }, kWaitLimit)) return false;
      observed = attempt.get();
      return observed->has_value();
    });
    EXPECT_TRUE(started) << "never observed: " << failureName(observed);
    if (!started) return {};
    reader_.emplace(io_.get_executor(), std::move(**observed));
    return identity;
  }
  std::size_t geometryBatches() const {
    std::size_t count = 0;
    for (const auto& event : reader_->events()) count += testing::geometryOf(event) ? 1 : 0;
    return count;
  }

  // The window server's outer frame of the window, in the bottom-left space of a 1920 x 1080 screen.
  AppKitGlobalRect recordFrame(std::uint32_t window) {
    const auto records = desktop_->copyWindowRecords(window);
    if (!records || records->empty()) return {};
    const auto bounds = platform::rectFromBoundsRecord(*records->front().find(platform::window_record_key::bounds));
    if (!bounds) return {};
    return {{bounds->x, 1080 - (bounds->y + bounds->height), bounds->width, bounds->height}};
  }
  std::optional<WindowGeometry> lastGeometry() const {
    for (const auto& event : reader_->events() | std::views::reverse) {
      const auto* observed = std::get_if<WindowObservationEvent::observed>(&event.value);
      if (!observed) continue;
      for (const auto& observation : observed->batch.observations()) {
        if (const auto* geometry = std::get_if<WindowObservedFact::geometry>(&observation.fact.value)) return geometry->value;
      }
    }
    return std::nullopt;
  }
  std::size_t interactions(WindowGeometryInteractionKind kind) const {
    std::size_t count = 0;
    for (const auto& interaction : reader_->eventsOf<WindowObservationEvent::geometryInteraction>()) {
      count += interaction.kind == kind ? 1 : 0;
    }
    return count;
  }

  boost::asio::io_context io_;
  foundation::test_support::PollGuard guard_{io_.get_executor()};
  foundation::SystemClock clock_;
  std::optional<foundation::BlockingExecutor> pool_{std::in_place, 2};
  std::unique_ptr<DesktopSession> session_;
  std::optional<platform::testing::TestBusConnection> loginManager_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<platform::AtspiAccessibilityClient> client_;
  std::shared_ptr<ScreenDesktopTopologyProvider> topology_;
  std::shared_ptr<AXWindowObservationSource> source_;
  std::unique_ptr<DesktopTargetProgram> target_;
  std::optional<testing::ObservationEventReader> reader_;
};

TEST_F(AXWindowObservationSourceX11Test, FollowsTheTargetWindowThroughMoveResizeMinimiseAndClose) {
  const auto identity = observeTargetWindow();
  ASSERT_NE(identity.windowID, 0u);
  const auto window = identity.windowID;
  ASSERT_TRUE(runUntil([&] { return lastGeometry().has_value(); }));
  EXPECT_EQ(lastGeometry()->frame, recordFrame(window));

  ASSERT_TRUE(target_->expectOk("move main 300 200"));
  ASSERT_TRUE(runUntil([&] {
    return interactions(WindowGeometryInteractionKind::moved) > 0 && lastGeometry()->frame == recordFrame(window) &&
           lastGeometry()->frame.rawValue.x != 0;
  })) << "no geometry after the move";

  ASSERT_TRUE(target_->expectOk("resize main 500 400"));
  ASSERT_TRUE(runUntil([&] {
    return interactions(WindowGeometryInteractionKind::resized) > 0 && lastGeometry()->frame == recordFrame(window);
  })) << "no geometry after the resize";

  // The retained metadata: read twice through the element the registration holds. The budget is generous:
  // a loaded machine's accessibility bus took over a second (the budget's expiry is tested on its own).
  const auto reader = retainedMetadataReaderOver(source_, io_.get_executor(), clock_, std::chrono::seconds(5));
  auto metadata = foundation::testing::futureOfAwaitable(io_.get_executor(), reader.read(identity, std::nullopt));
  ASSERT_TRUE(runUntil([&] { return foundation::test_support::isReady(metadata); }));
  const auto resolution = metadata.get();
  ASSERT_TRUE(resolution.metadata()) << foundation::caseName(resolution.failure()->reason);
  EXPECT_EQ(resolution.metadata()->title, MacOSRetainedAXMetadataField<std::string>::ofValue("Quarterly report"));
  const auto frame = recordFrame(window).rawValue;
  EXPECT_EQ(resolution.metadata()->frame,
            MacOSRetainedAXMetadataField<RawWindowFrame>::ofValue(
                {{frame.x, 1080 - (frame.y + frame.height), frame.width, frame.height},
                 WindowCoordinateSpace::accessibilityGlobalTopLeft}));

  // A window server that stops answering blocks the reads on their lane: the read still ends when its
  // budget of a second is spent.
  const auto stalledReader = retainedMetadataReaderOver(source_, io_.get_executor(), clock_, std::chrono::seconds(1));
  session_->pauseDisplayServer();
  const auto stoppedAt = std::chrono::steady_clock::now();
  auto stalled = foundation::testing::futureOfAwaitable(io_.get_executor(), stalledReader.read(identity, std::nullopt));
  const bool ended = runUntil([&] { return foundation::test_support::isReady(stalled); }, std::chrono::seconds(3));
  const auto stalledFor = std::chrono::steady_clock::now() - stoppedAt;
  session_->resumeDisplayServer();
  ASSERT_TRUE(ended);
  EXPECT_EQ(stalled.get(), MacOSRetainedAXWindowMetadataResolution::failed(RetainedAXMetadataReason::retainedMetadataReadTimedOut));
  RecordProperty("stalledReadMs",
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(stalledFor).count()));
  EXPECT_GE(stalledFor, std::chrono::milliseconds(1000));
  EXPECT_LT(stalledFor, std::chrono::milliseconds(1300));

  // Minimised and brought back: the window manager's state, which the source does not claim.
  ASSERT_TRUE(target_->expectOk("minimize main"));
  ASSERT_TRUE(runUntil([&] { return desktop_->copyWindowRecords(window) &&
                                    *desktop_->copyWindowRecords(window)->front().find(platform::window_record_key::isMinimized) ==
                                        platform::RecordValue::boolean(true); }));
  ASSERT_TRUE(target_->expectOk("unminimize main"));
  runFor(std::chrono::milliseconds(300));
  EXPECT_TRUE(std::ranges::none_of(reader_->events(), [](const auto& event) { return testing::lifecycleOf(event).has_value(); }));

  ASSERT_TRUE(target_->expectOk("close main"));
  ASSERT_TRUE(runUntil([&] { return reader_->ended(); })) << "the stream did not end";
  ASSERT_FALSE(reader_->eventsOf<WindowObservationEvent::targetClosed>().empty());
  EXPECT_EQ(reader_->eventsOf<WindowObservationEvent::targetClosed>()[0].identity, identity);
  EXPECT_EQ(source_->registrationCount(), 0u);
}

TEST_F(AXWindowObservationSourceX11Test, AWakeRereadsTheWindowGeometryThreeTimesAsTheDesktopSettles) {
  ASSERT_NE(observeTargetWindow().windowID, 0u);
  ASSERT_TRUE(runUntil([&] { return lastGeometry().has_value(); }));
  runFor(std::chrono::milliseconds(300));  // whatever the window manager still does to a new window
  std::size_t seen = geometryBatches();
  const auto wokeAt = std::chrono::steady_clock::now();
  loginManager_->emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                      g_variant_new("(b)", FALSE));
  std::vector<std::chrono::milliseconds> arrivals;
  const auto collect = [&] {
    for (const auto now = geometryBatches(); seen < now; ++seen) {
      arrivals.push_back(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wokeAt));
    }
    return arrivals.size() >= 3;
  };
  ASSERT_TRUE(runUntil(collect, std::chrono::milliseconds(4500))) << arrivals.size() << " passes";
  runFor(std::chrono::milliseconds(300));
  collect();
  ASSERT_EQ(arrivals.size(), 3u);
  RecordProperty("recoveryPassesMs", std::to_string(arrivals[0].count()) + " " + std::to_string(arrivals[1].count()) +
                                         " " + std::to_string(arrivals[2].count()));
  const std::chrono::milliseconds due[] = {std::chrono::milliseconds(250), std::chrono::milliseconds(1250),
                                           std::chrono::milliseconds(3250)};
  for (std::size_t pass = 0; pass < 3; ++pass) {
    EXPECT_GE(arrivals[pass], due[pass]) << "pass " << pass;
    EXPECT_LT(arrivals[pass], due[pass] + std::chrono::milliseconds(400)) << "pass " << pass;
  }
  EXPECT_FALSE(reader_->ended());
}

}  // namespace
}  // namespace wayfern
