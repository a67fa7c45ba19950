#include "app/agent_runtime/process/launch/vaded_app_server_child_launch.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <chrono>

#include <boost/asio/io_context.hpp>

#include "app/agent_runtime/process/launch/macos_vaded_app_server_version_probe.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "app/agent_runtime/process/testing/runtime_package_test_support.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using foundation::testing::TemporaryDirectory;

struct LaunchRecord {
  std::vector<std::string> argv;
  VadedAppServerEnvironment environment;
};

// What the stand-in recorded about how it was started.
LaunchRecord readLaunchRecord(const std::filesystem::path& path) {
  const auto record = foundation::readJson(foundation::testing::readTestFile(path));
  EXPECT_TRUE(record.has_value()) << path;
  LaunchRecord launch;
  if (!record) return launch;
  for (const auto& argument : *record->find("argv")->ifArray()) launch.argv.push_back(*argument.ifString());
  for (const auto& [name, value] : *record->find("environment")->ifObject()) launch.environment[name] = *value.ifString();
  return launch;
}

TEST(SpawnVadedAppServer, TheChildGetsExactlyTheArgumentsAndEnvironment) {
  TemporaryDirectory home;
  const auto userHome = userHomeDirectory();
  ASSERT_TRUE(userHome.has_value()) << userHome.error();
  const std::vector<std::string> overrides{R"(model_provider="corvane")", "agents.enabled=false",
                                           R"(model_catalog_json="/a b/\"q\"/c.json")"};
  const auto arguments = vadedAppServerArguments(overrides, "http://127.0.0.1:4100/", {"browser.enabled=true"});
  const auto environment = vadedAppServerLaunchEnvironment({.vadedHome = home.path(),
                                                            .codeModeHost = "/pkg/bin/vaded-code-mode-host",
                                                            .packageRoot = "/pkg",
                                                            .userHome = *userHome,
                                                            .ownedBrowserEnvironment = {{"EXTRA", "1"}}});

  auto child = spawnVadedAppServer(foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"), arguments, environment);
  ASSERT_TRUE(child.has_value()) << child.error().plainText();
  child->closeStandardInput();  // the stand-in ends when its input closes
  const auto termination = child->waitForExit(kWaitLimit);
  ASSERT_TRUE(termination.has_value() && termination->has_value());
  EXPECT_EQ(**termination, (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));

  const LaunchRecord launch = readLaunchRecord(home.path() / "stand-in" / "launch.json");
  std::vector<std::string> expectedArgv{foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH")};
  expectedArgv.insert(expectedArgv.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(launch.argv, expectedArgv);
  EXPECT_EQ(launch.environment, environment);
  ASSERT_EQ(launch.environment.size(), 8u);
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(launch.environment.at("HOME"), user->pw_dir);
}

TEST(SpawnVadedAppServer, TheVerifiedAppServerRunsWhateverThePackagePathNamesByThen) {
  testing::RuntimePackage package;
  const auto bundle = package.verifyBundle();
  ASSERT_TRUE(bundle.has_value()) << bundle.error().plainText();
  // After the check, another program takes the app-server's path.
  TemporaryDirectory home;
  const auto marker = home.path() / "replacement-ran";
  const auto replacement = package.root() / "bin/replacement";
  foundation::testing::writeTestFile(replacement, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
  std::filesystem::permissions(replacement, std::filesystem::perms::owner_all);
  std::filesystem::rename(replacement, bundle->location.executableURL);

  const MacOSVadedAppServerVersionProbe probe;
  boost::asio::io_context io;
  foundation::SystemClock clock;
  auto version = foundation::testing::futureOfAwaitable(io.get_executor(), probe.probe(bundle->appServer, 10'000, clock));
  io.run();
  EXPECT_EQ(version.get(), "0.156.0");
  auto child = spawnVadedAppServer(bundle->appServer, {"--listen"}, {{"VADED_HOME", home.path().string()}});
  ASSERT_TRUE(child.has_value()) << child.error().plainText();
  // The home check knows a runtime by its process name.
  EXPECT_EQ(foundation::testing::readTestFile("/proc/" + std::to_string(child->processID()) + "/comm"), "vaded-app-serve\n");
  child->closeStandardInput();
  const auto termination = child->waitForExit(kWaitLimit);
  ASSERT_TRUE(termination.has_value() && termination->has_value());
  EXPECT_EQ(**termination, (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));

  const LaunchRecord launch = readLaunchRecord(home.path() / "stand-in" / "launch.json");
  EXPECT_EQ(launch.argv, (std::vector<std::string>{bundle->location.executableURL.string(), "--listen"}));
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(SpawnVadedAppServer, AnExecutableThatCannotStartFailsWithTheSystemsReason) {
  TemporaryDirectory directory;
  const auto child = spawnVadedAppServer(directory.path() / "missing", {"--listen"}, {{"A", "b"}});
  ASSERT_FALSE(child.has_value());
  EXPECT_EQ(child.error().code(), "processLaunchFailed");
  EXPECT_NE(child.error().plainText().find("No such file or directory"), std::string::npos) << child.error().plainText();
}

}  // namespace
}  // namespace wayfern
