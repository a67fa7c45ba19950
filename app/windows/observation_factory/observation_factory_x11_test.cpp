// End to end on a display of the test's own: a controller from the factory, over the X11 desktop and
// the accessibility bus, watches the desktop target's window move, minimise and close, with the
// sources agreeing on its geometry.
#include <gtest/gtest.h>

#include "app/windows/observation_controller/testing/controller_event_reader.hpp"
#include "app/windows/observation_factory/mac_os_window_observation_controller_factory.hpp"
#include "app/windows/window_server_source/testing/x11_source_session.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class ObservationFactoryOnX11Test : public testing::X11SourceSession {
 protected:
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
        {io.get_executor(), clock, blocking, topology, *accessibility, blockingAccessibilityCallLanes(blocking),
         desktop, desktop, desktop, desktop},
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

  std::unique_ptr<platform::AtspiAccessibilityClient> accessibility;
  std::shared_ptr<MacOSWindowObservationControllerFactory> factory;
  std::shared_ptr<WindowObservationController> controller;
  std::optional<testing::ControllerEventReader> reader;
};

TEST_F(ObservationFactoryOnX11Test, AControllerFollowsTheTargetWindowMoveMinimiseAndClose) {
  const auto window = openTargetWindow("main");
  // The controller starts from the frontmost application: the window manager activates the new window.
  ASSERT_TRUE(runUntil([&] { return desktop->frontmostApplicationProcessID() == target->processID(); }));
  controller = factory->makeController({window, target->processID()});
  auto started = foundation::testing::futureOfAwaitable(io.get_executor(), controller->start());
  ASSERT_TRUE(runUntil([&] { return foundation::test_support::isReady(started); }));
  auto stream = started.get();
  ASSERT_TRUE(stream) << "failure case " << stream.error().value.index();
  reader.emplace(io.get_executor(), std::move(*stream));

  // The sources that report it agree on the frame, so the snapshot's geometry is known, not conflicted.
  ASSERT_TRUE(runUntil([&] { return knownFrame().has_value(); }));
  ASSERT_TRUE(target->expectOk("move main 300 200"));
  ASSERT_TRUE(runUntil([&] { return knownFrame() && knownFrame()->x == 300; }));

  ASSERT_TRUE(target->expectOk("minimize main"));
  ASSERT_TRUE(runUntil([&] {
    const auto snapshot = latestSnapshot();
    const auto* visibility =
        snapshot ? std::get_if<WindowFact<WindowVisibility>::known>(&snapshot->visibility.value) : nullptr;
    return visibility != nullptr && visibility->candidate.value == WindowVisibility::notOrderedOnScreen;
  }));

  // Closed: the window server has no record of it any more.
  ASSERT_TRUE(target->expectOk("close main"));
  ASSERT_TRUE(runUntil([&] {
    const auto snapshot = latestSnapshot();
    return reader->ended() ||
           (snapshot && std::holds_alternative<WindowFact<WindowLifecycle>::unavailable>(snapshot->lifecycle.value));
  }));
}

}  // namespace
}  // namespace wayfern
