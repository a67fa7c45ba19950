// An application's identity from what its windows name on the simulated desktop, for this test
// program's own process, which runs and names no installed desktop entry.
#include "app/computer_use/applications/desktop_application_identity.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <limits>

#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

TEST(DesktopApplicationIdentityTest, TheIdTheWindowsNameElseTheExecutable) {
  const auto self = static_cast<std::int32_t>(getpid());
  const auto executable = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  struct Case {
    std::string name;
    std::optional<std::string> applicationID;
    std::optional<std::string> windowClass;
    std::optional<DesktopApplicationIdentity> expected;
  };
  const std::vector<Case> cases = {
      {"the application id a window names", "org.example.Editor", "Editor",
       DesktopApplicationIdentity{"org.example.Editor", "org.example.Editor"}},
      {"a class no installed entry starts", std::nullopt, "NoSuchStartupClass", DesktopApplicationIdentity{executable, executable}},
      {"nothing named", std::nullopt, std::nullopt, DesktopApplicationIdentity{executable, executable}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    platform::SimulatedDesktop desktop;
    desktop.addWindow({.windowID = 5, .ownerProcessID = self, .bounds = {0, 0, 300, 200}, .title = std::string("Main"),
                       .applicationID = testCase.applicationID, .windowClass = testCase.windowClass});
    EXPECT_EQ(desktopApplicationIdentity(self, desktop), testCase.expected);
  }
}

TEST(DesktopApplicationIdentityTest, AProcessThatDoesNotRunHasNone) {
  platform::SimulatedDesktop desktop;
  EXPECT_EQ(desktopApplicationIdentity(0, desktop), std::nullopt);
  EXPECT_EQ(desktopApplicationIdentity(std::numeric_limits<std::int32_t>::max(), ComputerApplicationWindowHints{}), std::nullopt);
}

}  // namespace
}  // namespace wayfern
