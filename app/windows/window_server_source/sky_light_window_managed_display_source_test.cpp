#include "app/windows/window_server_source/sky_light_window_managed_display_source.hpp"

#include <gtest/gtest.h>

#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

constexpr WindowIdentity kWindow{40, 300};

std::shared_ptr<platform::SimulatedDesktop> twoDisplayDesktop() {
  using platform::RecordValue;
  auto desktop = std::make_shared<platform::SimulatedDesktop>();
  desktop->setScreens({{RecordValue::integer(7), {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
                       {RecordValue::integer(8), {1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}}});
  desktop->setMainDisplayID(7);
  desktop->addWindow({.windowID = kWindow.windowID,
                      .ownerProcessID = kWindow.processID,
                      .bounds = {2000, 10, 200, 100},
                      .managedDisplayID = 8});
  return desktop;
}

// The window model's form of the answer: the display of a window its process still owns, and otherwise
// the failure naming the window asked about.
TEST(SkyLightWindowManagedDisplaySource, AnswersOnlyForAWindowTheIdentitysProcessStillOwns) {
  struct Case {
    const char* what;
    std::function<void(platform::SimulatedDesktop&)> script;
    std::expected<std::uint32_t, WindowManagedDisplayFailure> expected;
  };
  const Case cases[] = {
      {"owned as asked", [](platform::SimulatedDesktop&) {}, 8u},
      {"owned by another process now",
       [](platform::SimulatedDesktop& d) { d.setWindowOwner(kWindow.windowID, kWindow.processID + 1); },
       std::unexpected(WindowManagedDisplayFailure::windowIdentityChanged{kWindow})},
      {"no main connection", [](platform::SimulatedDesktop& d) { d.setMainConnectionID(0); },
       std::unexpected(WindowManagedDisplayFailure::connectionUnavailable{})},
      {"window server unavailable",
       [](platform::SimulatedDesktop& d) {
         d.setWindowServerAvailability(std::unexpected(platform::WindowServerOpenFailure::symbolUnavailable));
       },
       std::unexpected(WindowManagedDisplayFailure::symbolUnavailable{})},
      {"display unknown",
       [](platform::SimulatedDesktop& d) { d.failNextCalls(platform::SimulatedDesktopOperation::displayIDForDisplayUUID, 1); },
       std::unexpected(WindowManagedDisplayFailure::invalidDisplayIdentifier{kWindow})},
  };
  for (const auto& testCase : cases) {
    auto desktop = twoDisplayDesktop();
    testCase.script(*desktop);
    SkyLightWindowManagedDisplaySource source(desktop);
    EXPECT_EQ(source.managedDisplayID(kWindow), testCase.expected) << testCase.what;
  }
}

}  // namespace
}  // namespace wayfern
