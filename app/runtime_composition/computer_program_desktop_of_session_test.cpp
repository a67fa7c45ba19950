#include "app/runtime_composition/computer_program_desktop_of_session.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

TEST(ComputerProgramDesktopOfSessionTest, NeedsBothTheDisplayAndTheSessionBus) {
  const auto desktop = computerProgramDesktopOfSession(
      platform::Environment::of({{"DISPLAY", ":5"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1/bus"}}));
  ASSERT_TRUE(desktop);
  EXPECT_EQ(desktop->displayName, ":5");
  EXPECT_EQ(desktop->sessionBusAddress, "unix:path=/run/user/1/bus");
  EXPECT_TRUE(desktop->post);
  const std::map<std::string, std::string, std::less<>> outside[] = {
      {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1/bus"}},
      {{"DISPLAY", ":5"}},
      {{"DISPLAY", ""}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1/bus"}},
      {{"DISPLAY", ":5"}, {"DBUS_SESSION_BUS_ADDRESS", ""}},
  };
  for (const auto& variables : outside) EXPECT_FALSE(computerProgramDesktopOfSession(platform::Environment::of(variables)));
}

TEST(ComputerProgramDesktopOfSessionTest, KeepsItsCapturesInThePrivateTemporaryRoot) {
  foundation::testing::TemporaryDirectory runtime;
  ::chmod(runtime.path().c_str(), 0700);
  const auto desktop = computerProgramDesktopOfSession(platform::Environment::of(
      {{"DISPLAY", ":5"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1/bus"}, {"XDG_RUNTIME_DIR", runtime.path().string()}}));
  ASSERT_TRUE(desktop);
  EXPECT_EQ(desktop->artifactRoot, runtime.path() / "corvane-talvo" / "Computer");
}

}  // namespace
}  // namespace wayfern
