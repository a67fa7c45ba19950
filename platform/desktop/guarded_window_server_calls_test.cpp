#include "platform/desktop/guarded_window_server_calls.hpp"

#include <gtest/gtest.h>

#include "platform/desktop/display_uuid.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace platform {
namespace {

using Operation = SimulatedDesktopOperation;

void addOneWindow(SimulatedDesktop& desktop) {
  desktop.setScreens({{RecordValue::integer(7), {0, 0, 1920, 1080}, {0, 0, 1920, 1050}}});
  desktop.setMainDisplayID(7);
  desktop.addWindow({.windowID = 40, .ownerProcessID = 300, .bounds = {10, 10, 200, 100}, .spaces = {1}});
  desktop.setSpace(1, {kWindowedSpaceType, SpaceTransform::identity()});
}

TEST(GuardedWindowServerCalls, MissingFacilitiesAreStatusesNotFailures) {
  EXPECT_EQ(invokeCopyManagedDisplayForWindow(nullptr, 1, 40).status, GuardedCallStatus::refused);
  EXPECT_EQ(invokeCopySpaces(nullptr, 40).status, GuardedCallStatus::facilityMissing);
  EXPECT_EQ(invokeSpaceType(nullptr, 1).status, GuardedCallStatus::facilityMissing);
  EXPECT_EQ(invokeSpaceTransform(nullptr, 1).status, GuardedCallStatus::facilityMissing);
}

TEST(GuardedWindowServerCalls, CallsThatThrowAnswerExceptionCaught) {
  SimulatedDesktop desktop;
  addOneWindow(desktop);
  for (const auto operation : {Operation::copyManagedDisplayForWindow, Operation::copySpaces, Operation::spaceType,
                               Operation::spaceTransform}) {
    desktop.throwOnNextCall(operation);
  }
  EXPECT_EQ(invokeCopyManagedDisplayForWindow(&desktop, 1, 40).status, GuardedCallStatus::exceptionCaught);
  EXPECT_EQ(invokeCopySpaces(&desktop, 40).status, GuardedCallStatus::exceptionCaught);
  EXPECT_EQ(invokeSpaceType(&desktop, 1).status, GuardedCallStatus::exceptionCaught);
  EXPECT_EQ(invokeSpaceTransform(&desktop, 1).status, GuardedCallStatus::exceptionCaught);
  // The next calls are made again.
  EXPECT_EQ(invokeCopySpaces(&desktop, 40), (GuardedResult<std::vector<std::uint64_t>>::made({{1}})));
  EXPECT_EQ(invokeSpaceType(&desktop, 1), GuardedResult<std::int32_t>::made(kWindowedSpaceType));
}

TEST(GuardedWindowServerCalls, AManagedDisplayCallAnsweringNoTextIsRefused) {
  SimulatedDesktop desktop;
  addOneWindow(desktop);
  EXPECT_EQ(invokeCopyManagedDisplayForWindow(&desktop, 1, 40), GuardedResult<std::string>::made(displayUUIDText(7)));
  // A window the server does not know: made, but nothing came back.
  EXPECT_EQ(invokeCopyManagedDisplayForWindow(&desktop, 1, 41).status, GuardedCallStatus::refused);
  desktop.failNextCalls(Operation::copyManagedDisplayForWindow, statusWord(GuardedCallStatus::facilityMissing));
  EXPECT_EQ(invokeCopyManagedDisplayForWindow(&desktop, 1, 40).status, GuardedCallStatus::facilityMissing);
}

TEST(GuardedWindowServerCalls, DisplayUUIDsNameKnownDisplaysOnly) {
  SimulatedDesktop desktop;
  addOneWindow(desktop);
  EXPECT_EQ(displayIDInUUIDText(displayUUIDText(0xA1B2C3D4)), 0xA1B2C3D4u);
  EXPECT_EQ(displayIDForDisplayUUID(desktop, displayUUIDText(7)), 7u);
  EXPECT_EQ(displayIDForDisplayUUID(desktop, displayUUIDText(8)), 0u);
  EXPECT_EQ(displayIDForDisplayUUID(desktop, "5C1D0D15-971A-4E0B-8D15-0000FFFFFFFF"), 0u);
  EXPECT_EQ(displayIDForDisplayUUID(desktop, "123e4567-e89b-12d3-a456-426614174000"), 0u);
  EXPECT_EQ(desktop.callCount(Operation::displayIDForDisplayUUID), 4u);
  // Not a UUID at all: the table is not asked.
  EXPECT_EQ(displayIDForDisplayUUID(desktop, "display-7"), 0u);
  EXPECT_EQ(desktop.callCount(Operation::displayIDForDisplayUUID), 4u);
}

}  // namespace
}  // namespace platform
