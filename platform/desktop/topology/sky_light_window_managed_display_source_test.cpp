#include "platform/desktop/topology/sky_light_window_managed_display_source.hpp"

#include <gtest/gtest.h>

#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace platform {
namespace {

using Operation = SimulatedDesktopOperation;
using ManagedKind = WindowManagedDisplayFailure::Kind;

constexpr std::uint32_t kWindow = 40;
constexpr std::int32_t kOwner = 300;

std::shared_ptr<SimulatedDesktop> twoDisplayDesktop() {
  auto desktop = std::make_shared<SimulatedDesktop>();
  desktop->setScreens({{RecordValue::integer(7), {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
                       {RecordValue::integer(8), {1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}}});
  desktop->setMainDisplayID(7);
  desktop->addWindow({.windowID = kWindow, .ownerProcessID = kOwner, .bounds = {2000, 10, 200, 100}, .managedDisplayID = 8});
  return desktop;
}

TEST(SkyLightWindowManagedDisplaySource, NamesTheManagingDisplayOfAWindowStillOwnedByTheProcess) {
  auto desktop = twoDisplayDesktop();
  SkyLightWindowManagedDisplaySource source(desktop);
  EXPECT_EQ(source.managedDisplayID(kWindow, kOwner), 8u);
}

TEST(SkyLightWindowManagedDisplaySource, EachStepFailsWithItsOwnCase) {
  struct Case {
    const char* what;
    std::function<void(SimulatedDesktop&)> script;
    WindowManagedDisplayFailure expected;
  };
  const auto ofWindow = [](ManagedKind kind) { return WindowManagedDisplayFailure::ofWindow(kind, kWindow, kOwner); };
  const Case cases[] = {
      {"no main connection", [](SimulatedDesktop& d) { d.setMainConnectionID(0); }, {ManagedKind::connectionUnavailable}},
      {"query refused", [](SimulatedDesktop& d) { d.failNextCalls(Operation::copyManagedDisplayForWindow, 2); },
       ofWindow(ManagedKind::queryFailed)},
      {"query raised", [](SimulatedDesktop& d) { d.throwOnNextCall(Operation::copyManagedDisplayForWindow); },
       ofWindow(ManagedKind::queryFailed)},
      {"query made without a text", [](SimulatedDesktop& d) { d.failNextCalls(Operation::copyManagedDisplayForWindow, 0); },
       ofWindow(ManagedKind::queryFailed)},
      {"display unknown", [](SimulatedDesktop& d) { d.failNextCalls(Operation::displayIDForDisplayUUID, 1); },
       ofWindow(ManagedKind::invalidDisplayIdentifier)},
      {"owner query fails", [](SimulatedDesktop& d) { d.failNextCalls(Operation::getWindowOwner, 1001); },
       ofWindow(ManagedKind::windowIdentityChanged)},
      {"owner process query fails", [](SimulatedDesktop& d) { d.failNextCalls(Operation::connectionGetPID, 1001); },
       ofWindow(ManagedKind::windowIdentityChanged)},
      {"window now owned by another process", [](SimulatedDesktop& d) { d.setWindowOwner(kWindow, kOwner + 1); },
       ofWindow(ManagedKind::windowIdentityChanged)},
      {"owning connection below 1", [](SimulatedDesktop& d) { d.setWindowOwner(kWindow, 0); },
       ofWindow(ManagedKind::windowIdentityChanged)},
  };
  for (const auto& testCase : cases) {
    auto desktop = twoDisplayDesktop();
    testCase.script(*desktop);
    SkyLightWindowManagedDisplaySource source(desktop);
    const auto display = source.managedDisplayID(kWindow, kOwner);
    ASSERT_FALSE(display) << testCase.what;
    EXPECT_EQ(display.error(), testCase.expected) << testCase.what << ": " << display.error().describe();
  }
}

TEST(SkyLightWindowManagedDisplaySource, AFacilityThatCannotBeOpenedIsNotTriedAgain) {
  for (const auto& [availability, expected] :
       {std::pair{WindowServerOpenFailure::frameworkUnavailable, ManagedKind::frameworkUnavailable},
        std::pair{WindowServerOpenFailure::symbolUnavailable, ManagedKind::symbolUnavailable}}) {
    auto desktop = twoDisplayDesktop();
    desktop->setWindowServerAvailability(std::unexpected(availability));
    SkyLightWindowManagedDisplaySource source(desktop);
    EXPECT_EQ(source.managedDisplayID(kWindow, kOwner).error(), WindowManagedDisplayFailure{expected});
    desktop->setWindowServerAvailability({});
    EXPECT_EQ(source.managedDisplayID(kWindow, kOwner).error(), WindowManagedDisplayFailure{expected});
    EXPECT_EQ(desktop->callCount(Operation::open), 1u);
    EXPECT_EQ(desktop->callCount(Operation::copyManagedDisplayForWindow), 0u);
  }
}

}  // namespace
}  // namespace platform
