// End to end on a display of the test's own: a controller from the factory, over the X11 desktop and
// the accessibility bus, watches the desktop target's window move, minimise and close, with the
// sources agreeing on its geometry, and ends its stream with a final event when the target's process
// or the X server dies.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <string_view>

#include "app/windows/observation_controller/testing/controller_event_reader.hpp"
#include "app/windows/observation_factory/testing/accessible_window.hpp"
#include "app/windows/observation_factory/mac_os_window_observation_controller_factory.hpp"
#include "app/windows/window_server_source/testing/x11_source_session.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class ObservationFactoryOnX11Test : public testing::X11SourceSession {
 protected:
  static constexpr int kControllerStarts = 3;

  void SetUp() override {
    X11SourceSession::SetUp();
    if (HasFatalFailure()) return;
    auto client = platform::AtspiAccessibilityClient::open({session->sessionBusAddress(), session->displayName(),
                                                            [this](std::function<void()> work) {
                                                              boost::asio::post(io, std::move(work));
                                                            },
                                                            desktop.get(), desktop.get(), 5s});
    ASSERT_TRUE(client) << client.error();
    accessibility = std::move(*client);
    ASSERT_TRUE(accessibility->isProcessTrusted()) << accessibility->busFailure();
    auto made = MacOSWindowObservationControllerFactory::make(
        {io.get_executor(), clock, calls, topology, *accessibility, blockingAccessibilityCallLanes(calls),
         desktop, desktop, desktop, desktop, desktop},
        50ms, 50ms, 50ms);
    ASSERT_TRUE(made);
    factory = std::move(*made);
  }
  void TearDown() override {
    reader.reset();
    if (controller) controller->stop();
    controller.reset();
    factory.reset();
    io.poll();
    X11SourceSession::TearDown();
  }

  std::optional<WindowSnapshot> latestSnapshot() const {
    std::optional<WindowSnapshot> latest;
    for (const auto& event : reader->events()) {
      if (const auto* snapshot = std::get_if<WindowObservationControllerEvent::snapshot>(&event.value)) {
        latest = snapshot->value;
      }
    }
    return latest;
  }
  std::optional<GeometryRect> knownFrame() const {
    const auto snapshot = latestSnapshot();
    if (!snapshot) return std::nullopt;
    const auto* known = std::get_if<WindowFact<WindowGeometry>::known>(&snapshot->geometry.value);
    if (known == nullptr) return std::nullopt;
    return known->candidate.value.frame.rawValue;
  }

  // Whether the accessibility source vouches for the frame the snapshot knows: it is observing.
  bool accessibilityVouchesForTheFrame() const {
    const auto snapshot = latestSnapshot();
    const auto* known = snapshot ? std::get_if<WindowFact<WindowGeometry>::known>(&snapshot->geometry.value) : nullptr;
    return known != nullptr && std::ranges::any_of(known->candidate.evidence, [](const WindowEvidence& evidence) {
             return evidence.source == WindowEvidenceSource::accessibility;
           });
  }

  // Opens the target's window and waits until every source can see it; its X window.
  std::uint32_t openObservableWindow(const std::string& name) {
    const auto window = openTargetWindow(name);
    EXPECT_NE(window, 0u);
    // Its application registers on the accessibility bus a little after the window maps: the test waits,
    // as a caller observing an existing window would not need to.
    EXPECT_TRUE(runUntil([&] {
      return testing::windowIsOnAccessibilityBus(*accessibility, static_cast<std::int32_t>(target->processID()), window);
    }));
    // The controller starts from the frontmost application: the window manager activates the new window.
    EXPECT_TRUE(runUntil([&] { return desktop->frontmostApplicationProcessID() == target->processID(); }));
    return window;
  }

  // Opens the target's window and starts a controller on it once every source can see it.
  void observeTargetWindow(const std::string& name) {
    const auto window = openObservableWindow(name);
    ASSERT_FALSE(HasFailure());
    startController(window);
    ASSERT_FALSE(HasFatalFailure());
    // The sources that report it agree on the frame, so the snapshot's geometry is known, not conflicted.
    ASSERT_TRUE(runUntil([&] { return knownFrame().has_value(); }));
  }

  // As `observeTargetWindow`, until the controller's accessibility source observes the window too.
  // GTK registers the accessible objects of a window it has just activated over the moments that follow,
  // and asked meanwhile it answers that they do not exist: an accessibility source starting then fails for
  // a moment, and the controller leaves it off until the next activation, as it should. What a test of
  // this needs follows through the source, so such a controller gives way to a new one.
  void observeTargetWindowThroughAccessibility(const std::string& name) {
    const auto window = openObservableWindow(name);
    ASSERT_FALSE(HasFailure());
    for (int start = 1; start <= kControllerStarts; ++start) {
      startController(window);
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_TRUE(runUntil([&] { return accessibilityVouchesForTheFrame() || hasEvent("supplementarySourceFailed"); }))
          << eventNames();
      if (accessibilityVouchesForTheFrame()) return;
      reader.reset();
      controller->stop();
      io.poll();
    }
    FAIL() << "the accessibility source did not start in " << kControllerStarts << " controllers";
  }

  void startController(std::uint32_t window) {
    controller = factory->makeController({window, target->processID()});
    auto started = foundation::testing::futureOfAwaitable(io.get_executor(), controller->start());
    ASSERT_TRUE(runUntil([&] { return foundation::test_support::isReady(started); }));
    auto stream = started.get();
    ASSERT_TRUE(stream) << "failure case " << stream.error().value.index();
    reader.emplace(io.get_executor(), std::move(*stream));
  }

  std::string eventNames() const {
    std::string names;
    for (const auto& name : testing::eventNames(reader->events())) names += name + " ";
    return names;
  }
  bool hasEvent(std::string_view name) const {
    const auto names = testing::eventNames(reader->events());
    return std::ranges::find(names, name) != names.end();
  }

  std::unique_ptr<platform::AtspiAccessibilityClient> accessibility;
  // The sources' blocking calls and lanes. Declared after the client, so destroyed before it: its
  // destructor waits for the registrations' last work (detaching their observers), which a stopped
  // controller leaves running and which uses the client.
  foundation::BlockingExecutor calls;
  std::shared_ptr<MacOSWindowObservationControllerFactory> factory;
  std::shared_ptr<WindowObservationController> controller;
  std::optional<testing::ControllerEventReader> reader;
};

TEST_F(ObservationFactoryOnX11Test, AControllerFollowsTheTargetWindowMoveMinimiseAndClose) {
  observeTargetWindowThroughAccessibility("main");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(target->expectOk("move main 300 200"));
  ASSERT_TRUE(runUntil([&] { return knownFrame() && knownFrame()->x == 300; }));

  ASSERT_TRUE(target->expectOk("minimize main"));
  ASSERT_TRUE(runUntil([&] {
    const auto snapshot = latestSnapshot();
    const auto* visibility =
        snapshot ? std::get_if<WindowFact<WindowVisibility>::known>(&snapshot->visibility.value) : nullptr;
    return visibility != nullptr && visibility->candidate.value == WindowVisibility::notOrderedOnScreen;
  }));

  // Closed: the accessibility source sees the window element destroyed, and the stream ends there.
  ASSERT_TRUE(target->expectOk("close main"));
  ASSERT_TRUE(runUntil([&] { return reader->ended(); })) << eventNames();
  EXPECT_EQ(testing::eventNames(reader->events()).back(), "targetClosed") << eventNames();
  EXPECT_FALSE(hasEvent("supplementarySourceFailed")) << eventNames();
}

// Minimised and brought back by the window manager: every snapshot knows one lifecycle, never two sources'
// readings of it taken at different moments.
TEST_F(ObservationFactoryOnX11Test, MinimisingAndBringingBackNeverLeaveTheLifecycleConflicted) {
  observeTargetWindowThroughAccessibility("main");
  ASSERT_FALSE(HasFatalFailure());
  const auto knownLifecycle = [&]() -> std::optional<WindowLifecycle> {
    const auto snapshot = latestSnapshot();
    const auto* known = snapshot ? std::get_if<WindowFact<WindowLifecycle>::known>(&snapshot->lifecycle.value) : nullptr;
    if (known == nullptr) return std::nullopt;
    return known->candidate.value;
  };
  const std::pair<const char*, WindowLifecycle> steps[] = {{"minimize main", WindowLifecycle::minimized},
                                                           {"unminimize main", WindowLifecycle::live}};
  for (const auto& [command, lifecycle] : steps) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(target->expectOk(command));
    EXPECT_TRUE(runUntil([&] { return knownLifecycle() == lifecycle; })) << eventNames();
  }
  for (const auto& snapshot : reader->eventsOf<WindowObservationControllerEvent::snapshot>()) {
    EXPECT_FALSE(std::holds_alternative<WindowFact<WindowLifecycle>::conflicted>(snapshot.value.lifecycle.value))
        << "revision " << snapshot.value.revision;
  }
}

// The process's end is told apart from a closed window: the final event is `processTerminated`, with
// that lifecycle reduced into its snapshot.
TEST_F(ObservationFactoryOnX11Test, TheTargetProcessKilledEndsTheStreamWithProcessTerminated) {
  observeTargetWindow("main");
  ASSERT_FALSE(HasFatalFailure());
  target->kill();
  ASSERT_TRUE(runUntil([&] { return reader->ended(); })) << eventNames();
  const auto* terminated =
      std::get_if<WindowObservationControllerEvent::processTerminated>(&reader->events().back().value);
  ASSERT_NE(terminated, nullptr) << eventNames();
  // Sources that saw the window alive a moment before may still be claiming so.
  std::vector<WindowLifecycle> claimed;
  if (const auto* known = std::get_if<WindowFact<WindowLifecycle>::known>(&terminated->value.lifecycle.value)) {
    claimed.push_back(known->candidate.value);
  } else if (const auto* conflicted =
                 std::get_if<WindowFact<WindowLifecycle>::conflicted>(&terminated->value.lifecycle.value)) {
    for (const auto& candidate : conflicted->candidates) claimed.push_back(candidate.value);
  }
  EXPECT_NE(std::ranges::find(claimed, WindowLifecycle::processTerminated), claimed.end());
}

TEST_F(ObservationFactoryOnX11Test, TheDisplayServerKilledEndsTheStreamWithATypedFailure) {
  observeTargetWindow("main");
  ASSERT_FALSE(HasFatalFailure());
  // The target would exit with its display connection, and on a busy machine its end can reach the
  // controller first (a `processTerminated` stream): held stopped, it outlives the display server.
  ASSERT_EQ(::kill(target->processID(), SIGSTOP), 0);
  session->killDisplayServer();
  ASSERT_TRUE(runUntil([&] { return reader->ended(); })) << eventNames();
  target->kill();
  const auto failures = reader->eventsOf<WindowObservationControllerEvent::failed>();
  ASSERT_EQ(failures.size(), 1u) << eventNames();
  EXPECT_EQ(testing::eventNames(reader->events()).back(), "failed");
  const auto* observation = std::get_if<WindowObservationControllerFailure::observation>(&failures.front().failure.value);
  ASSERT_NE(observation, nullptr) << "failure case " << failures.front().failure.value.index();
  // A required source lost the window server; which one notices first is a race.
  EXPECT_TRUE(observation->source == WindowEvidenceSource::windowServer ||
              observation->source == WindowEvidenceSource::displaySystem)
      << foundation::caseName(observation->source);
  // The controller stops cleanly after it: stopping again is immediate and nothing more arrives.
  const auto eventsAtEnd = reader->events().size();
  controller->stop();
  io.poll();
  EXPECT_EQ(reader->events().size(), eventsAtEnd);
}

}  // namespace
}  // namespace wayfern
