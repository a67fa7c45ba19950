// End to end on a display of the test's own against the desktop target program, through the AT-SPI
// client: the focused window of the target follows activation between its main window and its dialog.
#include <gtest/gtest.h>

#include <memory>

#include "app/windows/focused_window/ax_focused_window_discovery_source.hpp"
#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "app/windows/observation_sources/testing/observation_stream_reader.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

class FocusedWindowX11Test : public ::testing::Test, public testing::DesktopAccessibilitySession {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start());
    source = AXFocusedWindowDiscoverySource::make(io.get_executor(), accessibility(), lanes());
  }
  void TearDown() override {
    reader.reset();
    source.reset();
    if (HasFailure()) std::cerr << logs();
  }

  std::optional<WindowIdentity> lastFocused() const {
    if (!reader || reader->arrivals().empty()) return std::nullopt;
    if (const auto* focused = std::get_if<FocusedWindowDiscoveryEvent::focused>(&reader->arrivals().back().event.value)) {
      return focused->identity;
    }
    return std::nullopt;
  }

  std::shared_ptr<AXFocusedWindowDiscoverySource> source;
  std::unique_ptr<testing::ObservationStreamReader<FocusedWindowDiscoveryEvent>> reader;
};

TEST_F(FocusedWindowX11Test, TheFocusedWindowFollowsActivationBetweenTheMainWindowAndItsDialog) {
  auto& target = startTarget();
  const auto pid = target->processID();
  const auto mainWindow = target->openWindow("main", "Target main");
  ASSERT_TRUE(mainWindow) << mainWindow.error();
  const WindowIdentity main{*mainWindow, pid};

  // One read first: the main window has the focus once the window manager has activated it.
  ASSERT_TRUE(runUntil([&] {
    auto read = foundation::testing::futureOfAwaitable(io.get_executor(), source->readFocusedWindow(pid));
    if (!runUntil([&] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; })) return false;
    const auto event = read.get();
    return event && std::holds_alternative<FocusedWindowDiscoveryEvent::focused>(event->value) &&
           std::get<FocusedWindowDiscoveryEvent::focused>(event->value).identity == main;
  }));

  auto opened = foundation::testing::futureOfAwaitable(io.get_executor(), source->observeFocusedWindow(pid));
  ASSERT_TRUE(runUntil([&] { return opened.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  auto stream = opened.get();
  ASSERT_TRUE(stream);
  reader = std::make_unique<testing::ObservationStreamReader<FocusedWindowDiscoveryEvent>>(io.get_executor(), *stream);
  ASSERT_TRUE(runUntil([&] { return lastFocused() == main; }));

  const auto dialogWindow = target->command("dialog main confirm");
  ASSERT_TRUE(dialogWindow && dialogWindow->starts_with("ok opened confirm ")) << dialogWindow.value_or("no answer");
  const WindowIdentity dialog{static_cast<std::uint32_t>(std::stoul(dialogWindow->substr(18))), pid};
  ASSERT_TRUE(runUntil([&] { return lastFocused() == dialog; })) << "the dialog never had the focus";

  ASSERT_TRUE(target->expectOk("close confirm"));
  ASSERT_TRUE(runUntil([&] { return lastFocused() == main; })) << "the focus never came back to the main window";

  // Between two windows of the application, the focus follows the one raised.
  const auto otherWindow = target->openWindow("other", "Target other");
  ASSERT_TRUE(otherWindow) << otherWindow.error();
  ASSERT_TRUE(runUntil([&] { return lastFocused() == WindowIdentity{*otherWindow, pid}; }));
  ASSERT_TRUE(target->expectOk("raise main"));
  ASSERT_TRUE(runUntil([&] { return lastFocused() == main; })) << "raising the main window left the focus";
  EXPECT_FALSE(reader->ended());
  for (const auto& arrival : reader->arrivals()) {
    EXPECT_FALSE(std::holds_alternative<FocusedWindowDiscoveryEvent::sourceFailed>(arrival.event.value));
  }
}

}  // namespace
}  // namespace wayfern
