#include "app/agent_runtime/process/home/macos_process_identity_inspector.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/agent_runtime/process/testing/runtime_home_test_support.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using foundation::testing::TemporaryDirectory;
using testing::OnlyTheseProcesses;
using testing::RunningStandIn;
using testing::ScriptedProcessTable;

// A home, another directory, and a symbolic link to the home.
class Homes {
 public:
  Homes() {
    fs::create_directory(home());
    fs::create_directory(other());
    fs::create_directory_symlink(home(), link());
  }
  const fs::path& root() const { return root_.path(); }
  fs::path home() const { return root_.path() / "home"; }
  fs::path other() const { return root_.path() / "other"; }
  fs::path link() const { return root_.path() / "link"; }

 private:
  TemporaryDirectory root_;
};

std::string block(const std::vector<std::string>& entries) {
  std::string bytes;
  for (const auto& entry : entries) bytes += entry + '\0';
  return bytes;
}

TEST(MacOSProcessIdentityInspector, DecidesFromOneAppServersEnvironment) {
  const Homes homes;
  const std::string home = "VADED_HOME=" + homes.home().string();
  const std::string other = "VADED_HOME=" + homes.other().string();
  const std::string invalidUTF8 = "VADED_HOME=" + homes.root().string() + "/\xff";
  struct Case {
    const char* name;
    std::expected<std::string, EnvironmentBlockUnavailable> environment;
    bool usesHome;
  };
  const Case cases[] = {
      {"the home itself", block({"PATH=/bin", home}), true},
      {"another directory", block({"PATH=/bin", other}), false},
      {"a link to the home", block({"VADED_HOME=" + homes.link().string()}), true},
      {"a path through the link", block({"VADED_HOME=" + (homes.link() / ".").string()}), true},
      {"no VADED_HOME", block({"PATH=/bin", "VADED_HOMEX=/x"}), true},
      {"an empty environment", std::string(), true},
      {"VADED_HOME twice", block({other, other}), true},
      {"VADED_HOME only after the end of the environment", block({"PATH=/bin", "", other}), true},
      {"a relative path", block({"VADED_HOME=home"}), true},
      {"an empty path", block({"VADED_HOME="}), true},
      {"a missing directory", block({"VADED_HOME=" + (homes.other() / "missing").string()}), true},
      {"a path that is not UTF-8", block({invalidUTF8}), true},
      {"a last entry without its zero byte", other, false},
      {"an unreadable environment", std::unexpected(EnvironmentBlockUnavailable::unreadable), true},
      {"a process that has ended", std::unexpected(EnvironmentBlockUnavailable::processGone), false},
  };
  for (const Case& c : cases) {
    auto table = std::make_shared<ScriptedProcessTable>();
    table->list = std::vector<ProcessTableEntry>{{41, false, "vaded-app-serve"}};
    table->environments.emplace(41, c.environment);
    EXPECT_EQ(MacOSProcessIdentityInspector(table).hasEngineUsingHome(homes.home()), c.usesHome) << c.name;
    EXPECT_EQ(table->askedUser, ::geteuid()) << c.name;
  }
}

TEST(MacOSProcessIdentityInspector, ExaminesOnlyLivingProcessesWithTheAppServersName) {
  const Homes homes;
  const std::string sameHome = block({"VADED_HOME=" + homes.home().string()});
  struct Case {
    ProcessTableEntry entry;
    bool examined;
  };
  const Case cases[] = {
      {{1, false, "vaded-app-serve"}, true},
      {{2, false, "vaded-app-server"}, true},
      {{3, false, ""}, true},
      {{4, true, "vaded-app-serve"}, false},
      {{5, false, "vaded-app-serv"}, false},
      {{6, false, "Vaded-app-serve"}, false},
      {{7, false, "bash"}, false},
  };
  for (const Case& c : cases) {
    auto table = std::make_shared<ScriptedProcessTable>();
    table->list = std::vector<ProcessTableEntry>{c.entry};
    table->environments.emplace(c.entry.processIdentifier, sameHome);
    EXPECT_EQ(MacOSProcessIdentityInspector(table).hasEngineUsingHome(homes.home()), c.examined)
        << '"' << c.entry.shortName << '"';
    EXPECT_EQ(table->examined.size(), c.examined ? 1U : 0U) << '"' << c.entry.shortName << '"';
  }
}

TEST(MacOSProcessIdentityInspector, StopsAtTheFirstProcessThatMayUseTheHome) {
  const Homes homes;
  auto table = std::make_shared<ScriptedProcessTable>();
  table->list = std::vector<ProcessTableEntry>{
      {10, false, "vaded-app-serve"}, {11, false, "vaded-app-serve"}, {12, false, "vaded-app-serve"}};
  table->environments.emplace(10, block({"VADED_HOME=" + homes.other().string()}));
  table->environments.emplace(11, std::unexpected(EnvironmentBlockUnavailable::unreadable));
  table->environments.emplace(12, block({"VADED_HOME=" + homes.other().string()}));

  EXPECT_EQ(MacOSProcessIdentityInspector(table).hasEngineUsingHome(homes.home()), true);
  EXPECT_EQ(table->examined, (std::vector<pid_t>{10, 11}));
}

TEST(MacOSProcessIdentityInspector, ReportsAnUnavailableProcessList) {
  for (const int code : {EACCES, EIO}) {
    auto table = std::make_shared<ScriptedProcessTable>();
    table->list = std::unexpected(ProcessListFailure{code});
    EXPECT_EQ(MacOSProcessIdentityInspector(table).hasEngineUsingHome("/"),
              std::unexpected(VadedAppServerFailure::ownershipProcessListFailed(code)));
  }
}

TEST(MacOSProcessIdentityInspector, FindsRunningStandInsThatUseTheHome) {
  const Homes homes;
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    bool usesHome;
  };
  const Case cases[] = {
      {"VADED_HOME is the home", {"VADED_HOME=" + homes.home().string()}, true},
      {"VADED_HOME is a link to the home", {"VADED_HOME=" + homes.link().string()}, true},
      {"VADED_HOME is another directory", {"VADED_HOME=" + homes.other().string()}, false},
      {"VADED_HOME is not set", {"LANG=C.UTF-8"}, true},
  };
  for (const Case& c : cases) {
    RunningStandIn standIn(c.environment);
    const MacOSProcessIdentityInspector inspector(
        std::make_shared<OnlyTheseProcesses>(std::set<pid_t>{standIn.processID()}));
    EXPECT_EQ(inspector.hasEngineUsingHome(homes.home()), c.usesHome) << c.name;
    standIn.stop();
    EXPECT_EQ(inspector.hasEngineUsingHome(homes.home()), false) << c.name << ", once stopped";
  }
}

TEST(MacOSProcessIdentityInspector, TheSystemWideScanFindsAStandInUsingTheHome) {
  const Homes homes;
  RunningStandIn standIn({"VADED_HOME=" + homes.link().string()});
  EXPECT_EQ(MacOSProcessIdentityInspector().hasEngineUsingHome(homes.home()), true);
}

}  // namespace
}  // namespace wayfern
