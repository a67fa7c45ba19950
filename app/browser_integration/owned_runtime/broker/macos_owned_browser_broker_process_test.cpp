#include "app/browser_integration/owned_runtime/broker/macos_owned_browser_broker_process.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <fstream>
#include <regex>
#include <set>

#include "app/browser_integration/owned_runtime/broker/testing/broker_hello_client.hpp"
#include "app/browser_integration/owned_runtime/broker/testing/broker_process_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::BrokerProcessFixture;
using testing::eventually;
using testing::processIsGone;
namespace fs = std::filesystem;

class BrokerProcessTest : public BrokerProcessFixture {};

const std::string kReadyLine = R"({"kind":"broker-ready","version":1,"brokerGeneration":"{generation}"}\n)";

TEST_F(BrokerProcessTest, RealBrokerServesItsInheritedSocketUntilShutDown) {
  const auto broker = makeBroker(realBroker());
  const auto binding = await(broker->start());
  ASSERT_TRUE(binding.has_value()) << binding.error().text();
  EXPECT_EQ(binding->socketPath, (root_ / "broker.sock").string());
  EXPECT_EQ(binding->generation, generation_.lowercaseText());
  EXPECT_TRUE(foundation::Uuid::isLowercaseText(binding->nonce)) << binding->nonce;
  const pid_t child = *await(broker->childProcessIdentifier());

  struct stat socket {};
  ASSERT_EQ(::lstat(binding->socketPath.c_str(), &socket), 0);
  EXPECT_TRUE(S_ISSOCK(socket.st_mode));
  EXPECT_EQ(socket.st_mode & 07777, 0600u);
  // A client with the binding's nonce is let in by the broker of this generation; one with another
  // nonce is not.
  const auto ready = testing::greetBroker(binding->socketPath, binding->nonce, "client-1");
  ASSERT_TRUE(ready.has_value());
  EXPECT_EQ(*ready->findString("kind"), "broker:ready");
  EXPECT_EQ(*ready->findString("brokerGeneration"), binding->generation);
  EXPECT_FALSE(testing::greetBroker(binding->socketPath, "wrong", "client-2").has_value());

  await(broker->stopRecovery());
  ASSERT_TRUE(await(broker->pauseForShutdown()).has_value());
  EXPECT_TRUE(processIsGone(child));
  EXPECT_TRUE(fs::exists(binding->socketPath)) << "the listener outlives the child";
  ASSERT_TRUE(await(broker->closeListener()).has_value());
  EXPECT_FALSE(fs::exists(binding->socketPath));
  EXPECT_TRUE(unexpectedExits().empty());
  EXPECT_EQ(await(broker->start()).error(), Failure::of(Case::alreadyStarted));
}

TEST_F(BrokerProcessTest, RealBrokerServesASocketPathLongerThanTheAddressField) {
  root_ = folder_.path() / std::string(120, 'g');
  fs::create_directory(root_);
  fs::permissions(root_, fs::perms::owner_all);
  const auto broker = makeBroker(realBroker());
  const auto binding = await(broker->start());
  ASSERT_TRUE(binding.has_value()) << binding.error().text();
  EXPECT_GT(binding->socketPath.size(), 108u);
  const auto ready = testing::greetBroker(binding->socketPath, binding->nonce, "client-1");
  ASSERT_TRUE(ready.has_value());
  EXPECT_EQ(*ready->findString("brokerGeneration"), binding->generation);
  await(broker->stopRecovery());
  ASSERT_TRUE(await(broker->pauseForShutdown()).has_value());
  ASSERT_TRUE(await(broker->closeListener()).has_value());
  EXPECT_FALSE(fs::exists(binding->socketPath));
}

TEST_F(BrokerProcessTest, RealBrokerKilledFromOutsideIsRestartedOnTheSameListener) {
  const auto broker = makeBroker(realBroker());
  const auto binding = await(broker->start());
  ASSERT_TRUE(binding.has_value()) << binding.error().text();
  const pid_t first = *await(broker->childProcessIdentifier());
  ASSERT_EQ(::kill(first, SIGKILL), 0);

  const std::string recovered = "browser.brokerRecovered generation=" + binding->generation;
  ASSERT_TRUE(eventually([&] { return log_.contains(recovered); }));
  const auto second = await(broker->childProcessIdentifier());
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(*second, first);
  EXPECT_EQ(unexpectedExits(), (std::vector<Failure>{Failure::exited(SIGKILL)}));
  const auto ready = testing::greetBroker(binding->socketPath, binding->nonce, "after-restart");
  ASSERT_TRUE(ready.has_value());
  EXPECT_EQ(*ready->findString("brokerGeneration"), binding->generation);

  await(broker->stopRecovery());
  ASSERT_TRUE(await(broker->pauseForShutdown()).has_value());
  ASSERT_TRUE(await(broker->closeListener()).has_value());
  EXPECT_TRUE(processIsGone(*second));
}

TEST_F(BrokerProcessTest, ChildGetsItsArgumentEightVariablesTheSessionAndTheListenerOnDescriptorZero) {
  script({"record", "ready", "hold"});
  const fs::path provider = fakeBroker();
  const auto broker =
      makeBroker(provider, quickTimings(), std::nullopt,
                 platform::Environment::of(
                     {{"DISPLAY", ":7"}, {"XDG_RUNTIME_DIR", "/run/user/7"}, {"OPENAI_SECRET", "not for the child"}}));
  const auto binding = await(broker->start());
  ASSERT_TRUE(binding.has_value()) << binding.error().text();
  const pid_t child = *await(broker->childProcessIdentifier());

  std::ifstream record(root_ / ("fake-broker-record-" + std::to_string(child)));
  std::vector<std::string> arguments;
  std::set<std::string> environment;
  std::string descriptorZero;
  for (std::string line; std::getline(record, line);) {
    if (line.starts_with("arg ")) arguments.push_back(line.substr(4));
    if (line.starts_with("env ")) environment.insert(line.substr(4));
    if (line.starts_with("fd0 ")) descriptorZero = line.substr(4);
  }
  EXPECT_EQ(arguments, (std::vector<std::string>{provider.string(), "--browser-connection-broker-v1"}));
  const std::set<std::string> expected{
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET=" + binding->socketPath,
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE=" + binding->nonce,
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION=" + binding->generation,
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_PARENT_PID=" + std::to_string(::getpid()),
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_LISTENER_FD=0",
      "HOME=" + folder_.path().string(),
      "LANG=en_US.UTF-8",
      "PATH=/usr/bin:/bin:/usr/sbin:/sbin",
      "DISPLAY=:7",
      "XDG_RUNTIME_DIR=/run/user/7",
  };
  EXPECT_EQ(environment, expected);
  EXPECT_EQ(descriptorZero, "listening " + binding->socketPath);
  ASSERT_TRUE(await(broker->pauseForShutdown()).has_value());
}

TEST_F(BrokerProcessTest, ReadinessFaultsEndTheChildAndFail) {
  struct Scenario {
    const char* name;
    std::vector<std::string> steps;
    std::optional<Case> failure;
  };
  const std::vector<Scenario> cases{
      {"ready in small writes", {"pieces 6 " + kReadyLine, "hold"}, std::nullopt},
      {"exits before announcing", {"exit 3"}, Case::readinessInvalid},
      {"upper-case generation",
       {R"(write {"kind":"broker-ready","version":1,"brokerGeneration":"{GENERATION}"}\n)", "hold"},
       Case::readinessInvalid},
      {"extra member",
       {R"(write {"kind":"broker-ready","version":1,"brokerGeneration":"{generation}","x":1}\n)", "hold"},
       Case::readinessInvalid},
      {"version 2",
       {R"(write {"kind":"broker-ready","version":2,"brokerGeneration":"{generation}"}\n)", "hold"},
       Case::readinessInvalid},
      {"two lines at once", {"write " + kReadyLine + kReadyLine, "hold"}, Case::readinessInvalid},
      {"more output after the line", {"write " + kReadyLine + "more", "hold"}, Case::readinessInvalid},
      {"silent and deaf to SIGTERM", {"ignore-term", "hold"}, Case::readinessTimedOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(root_ / "fake-broker-starts");
    script(c.steps);
    auto timings = quickTimings();
    timings.readiness = 1'000ms;
    const auto broker = makeBroker(fakeBroker(), timings);
    const auto started = await(broker->start());
    const auto starts = fakeStarts();
    ASSERT_EQ(starts.size(), 1u);
    if (c.failure) {
      ASSERT_FALSE(started.has_value());
      EXPECT_EQ(started.error(), Failure::of(*c.failure)) << started.error().text();
      EXPECT_EQ(await(broker->childProcessIdentifier()), std::nullopt);
      EXPECT_TRUE(processIsGone(starts[0]));
      // The listener stays for the next start.
      EXPECT_TRUE(fs::exists(root_ / "broker.sock"));
    } else {
      EXPECT_TRUE(started.has_value()) << started.error().text();
      ASSERT_TRUE(await(broker->pauseForShutdown()).has_value());
    }
    ASSERT_TRUE(await(broker->closeListener()).has_value());
  }
}

}  // namespace
}  // namespace wayfern
