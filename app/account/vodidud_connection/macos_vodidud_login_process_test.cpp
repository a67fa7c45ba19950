#include "app/account/vodidud_connection/macos_vodidud_login_process.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <set>
#include <sstream>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "app/account/vodidud_connection/testing/login_program_package.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
// The real sign-in program reads its store from the Secret Service: never the user's own.
#include "platform/keychain/private_secret_service.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Failure = VodiDUDConnectionFailure;
using ConnectionCase = VodiDUDConnectionFailure::Case;
using Outcome = MacOSVodiDUDLoginProcess::Outcome;
using testing::LoginProgramPackage;

constexpr auto kRealTimeLimit = std::chrono::seconds(30);
const std::string kPage = "https://auth.vodidud.test/oauth/authorize?state=s";

VodiDUDLoginSnapshot snapshotOf(std::string state, std::optional<std::string> accountID = std::nullopt) {
  VodiDUDLoginSnapshot snapshot;
  snapshot.state = std::move(state);
  snapshot.accountID = std::move(accountID);
  return snapshot;
}

class VodiDUDLoginProcessTest : public ::testing::Test {
 protected:
  std::shared_ptr<MacOSVodiDUDLoginProcess> driver(const LoginProgramPackage& package,
                                                   std::vector<std::string> sessionEnvironment = {}) {
    return MacOSVodiDUDLoginProcess::create(io_.get_executor(), clock_, package.configuration(std::move(sessionEnvironment)),
                                            [this](std::string url) -> boost::asio::awaitable<bool> {
                                              opened_.push_back(std::move(url));
                                              co_return browserAccepts_;
                                            });
  }

  template <typename T>
  std::future<T> spawn(boost::asio::awaitable<T> operation) {
    return foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
  }

  template <typename T>
  T wait(std::future<T>& future) {
    const auto limit = std::chrono::steady_clock::now() + kRealTimeLimit;
    io_.restart();
    while (future.wait_for(0s) != std::future_status::ready) {
      if (std::chrono::steady_clock::now() > limit) throw std::runtime_error("the run never ended");
      io_.run_one_for(20ms);
    }
    return future.get();
  }

  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    auto future = spawn(std::move(operation));
    return wait(future);
  }

  void runFor(std::chrono::milliseconds realTime) {
    io_.restart();
    io_.run_for(realTime);
  }

  boost::asio::io_context io_;
  foundation::VirtualClock clock_;
  std::vector<std::string> opened_;
  bool browserAccepts_ = true;
};

TEST_F(VodiDUDLoginProcessTest, TheRealProgramReportsAnEmptyStoreAsNotConnected) {
  const LoginProgramPackage package(foundation::testing::buildPath("SIGNIN_PROGRAM_PATH"));
  const auto login = driver(package, vodidudLoginSessionEnvironment());
  EXPECT_EQ(run(login->run("status")), Outcome(snapshotOf("notConnected")));
  struct stat home {};
  ASSERT_EQ(::stat(package.loginHome().c_str(), &home), 0);
  EXPECT_EQ(home.st_mode & 0777, 0700u);
}

TEST_F(VodiDUDLoginProcessTest, RunsTheProgramWithItsCommandItsHomeAndAFixedEnvironment) {
  const LoginProgramPackage package(foundation::testing::buildPath("SCRIPTED_VODIDUD_LOGIN_PATH"));
  const auto record = package.directory() / "launch";
  package.script("usage", "record " + record.string() + "\nline {\"state\":\"notConnected\"}\n");
  const auto login = driver(package, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nowhere"});
  EXPECT_EQ(run(login->run("usage")), Outcome(snapshotOf("notConnected")));
  std::vector<std::string> arguments;
  std::set<std::string> environment;
  std::istringstream lines(foundation::testing::readTestFile(record));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("argument\t")) arguments.push_back(line.substr(9));
    if (line.starts_with("environment\t")) environment.insert(line.substr(12));
  }
  EXPECT_EQ(arguments, (std::vector<std::string>{"usage", package.loginHome().string()}));
  EXPECT_EQ(environment, (std::set<std::string>{"HOME=" + package.userHome().string(), "LANG=en_US.UTF-8",
                                                "PATH=/usr/bin:/bin:/usr/sbin:/sbin",
                                                "DBUS_SESSION_BUS_ADDRESS=unix:path=/nowhere"}));
}

TEST_F(VodiDUDLoginProcessTest, JudgesTheRunByItsLinesAndItsExitStatus) {
  const std::string authorizing = R"(line {"state":"authorizing","authorizationURL":")";
  const std::string connected = "line {\"state\":\"connected\",\"accountID\":\"acc-1\"}\n";
  struct Case_ {
    const char* name;
    const char* command;
    std::string script;
    Outcome expected;
    std::size_t pagesOpened;
  };
  const Outcome invalid = std::unexpected(Failure::of(ConnectionCase::protocolInvalid));
  const Case_ cases[] = {
      {"a login", "login", authorizing + kPage + "\"}\n" + connected, snapshotOf("connected", "acc-1"), 1},
      {"authorizing outside a login", "status", authorizing + kPage + "\"}\n" + connected, invalid, 0},
      {"a page over http", "login", authorizing + "http://auth.vodidud.test/a\"}\n" + connected, invalid, 0},
      {"a page on another host", "login", authorizing + "https://auth.vodidud.test.evil/a\"}\n" + connected, invalid, 0},
      {"a page with user information", "login", authorizing + "https://me:pw@auth.vodidud.test/a\"}\n" + connected, invalid, 0},
      {"authorizing without a page", "login", "line {\"state\":\"authorizing\"}\n" + connected, invalid, 0},
      {"a second page", "login", authorizing + kPage + "\"}\n" + authorizing + kPage + "\"}\n" + connected, invalid, 1},
      {"a line after the terminal one", "status", connected + connected, invalid, 0},
      {"a terminal line with a page", "login", "line {\"state\":\"connected\",\"authorizationURL\":\"" + kPage + "\"}\n", invalid, 0},
      {"an unknown state", "status", "line {\"state\":\"done\"}\n", invalid, 0},
      {"an unreadable line", "status", "line not json\n", invalid, 0},
      {"an unterminated last line", "status", "bytes {\"state\":\"notConnected\"}\n", invalid, 0},
      {"no terminal line", "status", "exit 0\n", invalid, 0},
      {"too much pending output", "status", "bytes " + std::string(70'000, 'x') + "\nsleep 60000\n", invalid, 0},
      {"a failed line", "login", "line {\"state\":\"failed\",\"code\":\"loginTimedOut\"}\nexit 1\n",
       std::unexpected(Failure::helperFailed("loginTimedOut")), 0},
      {"a failed line without a code", "refresh", "line {\"state\":\"failed\"}\nexit 1\n",
       std::unexpected(Failure::helperFailed("unknown")), 0},
      {"a non-zero exit after connected", "status", connected + "exit 2\n",
       std::unexpected(Failure::helperFailed("processExited")), 0},
      {"a terminal line, then a while before the end", "status", connected + "sleep 200\n", snapshotOf("connected", "acc-1"), 0},
  };
  for (const auto& [name, command, script, expected, pagesOpened] : cases) {
    opened_.clear();
    const LoginProgramPackage package(foundation::testing::buildPath("SCRIPTED_VODIDUD_LOGIN_PATH"));
    package.script(command, script);
    const auto login = driver(package);
    EXPECT_EQ(run(login->run(command)), expected) << name;
    EXPECT_EQ(opened_.size(), pagesOpened) << name;
    EXPECT_TRUE(run(login->terminateProcess())) << name << ": nothing is left running";
  }
}

TEST_F(VodiDUDLoginProcessTest, ABrowserThatRefusesThePageFailsTheLogin) {
  const LoginProgramPackage package(foundation::testing::buildPath("SCRIPTED_VODIDUD_LOGIN_PATH"));
  package.script("login", "line {\"state\":\"authorizing\",\"authorizationURL\":\"" + kPage + "\"}\nsleep 60000\n");
  browserAccepts_ = false;
  const auto login = driver(package);
  EXPECT_EQ(run(login->run("login")), Outcome(std::unexpected(Failure::of(ConnectionCase::browserOpenFailed))));
  EXPECT_EQ(opened_, std::vector<std::string>{kPage});
}

TEST_F(VodiDUDLoginProcessTest, AProgramThatCannotBeRunOrTrustedIsNeverStarted) {
  {
    const LoginProgramPackage package(foundation::testing::buildPath("SCRIPTED_VODIDUD_LOGIN_PATH"),
                                      "ai.corvane.talvo.responses-relay");
    EXPECT_EQ(run(driver(package)->run("status")),
              Outcome(std::unexpected(Failure::of(ConnectionCase::signatureInvalid))));
  }
  {
    const LoginProgramPackage package(foundation::testing::buildPath("SCRIPTED_VODIDUD_LOGIN_PATH"));
    std::filesystem::remove(package.programPath());
    EXPECT_EQ(run(driver(package)->run("status")),
              Outcome(std::unexpected(Failure::of(ConnectionCase::helperUnavailable))));
  }
  {
    const LoginProgramPackage package(foundation::testing::buildPath("SCRIPTED_VODIDUD_LOGIN_PATH"));
    auto configuration = package.configuration();
    configuration.package.reset();
    const auto login = MacOSVodiDUDLoginProcess::create(io_.get_executor(), clock_, configuration,
                                                        [](std::string) -> boost::asio::awaitable<bool> { co_return true; });
    EXPECT_EQ(run(login->run("status")), Outcome(std::unexpected(Failure::of(ConnectionCase::helperUnavailable))));
  }
}

TEST_F(VodiDUDLoginProcessTest, ARunPastItsDeadlineTimesOutAndItsProgramIsEnded) {
  struct Case_ {
    const char* command;
    std::chrono::seconds limit;
  };
  for (const auto& [command, limit] : {Case_{"status", 45s}, Case_{"login", 190s}}) {
    const LoginProgramPackage package(foundation::testing::buildPath("SCRIPTED_VODIDUD_LOGIN_PATH"));
    package.script(command, "sleep 60000\n");
    const auto login = driver(package);
    auto outcome = spawn(login->run(command));
    runFor(200ms);
    clock_.advance(limit - 1s, [this] { runFor(1ms); });
    runFor(100ms);
    EXPECT_EQ(outcome.wait_for(0s), std::future_status::timeout) << command;
    clock_.advance(1s, [this] { runFor(1ms); });
    EXPECT_EQ(wait(outcome), Outcome(std::unexpected(Failure::of(ConnectionCase::timedOut)))) << command;
  }
}

TEST_F(VodiDUDLoginProcessTest, ATerminationCancelsTheRunAndASecondRunMeanwhileIsBusy) {
  struct Case_ {
    const char* name;
    std::string script;
  };
  for (const auto& [name, script] : {Case_{"cooperative", "sleep 60000\n"}, Case_{"ignores SIGTERM", "ignore-term\nsleep 60000\n"}}) {
    const LoginProgramPackage package(foundation::testing::buildPath("SCRIPTED_VODIDUD_LOGIN_PATH"));
    package.script("login", "line {\"state\":\"authorizing\",\"authorizationURL\":\"" + kPage + "\"}\n" + script);
    const auto login = driver(package);
    auto outcome = spawn(login->run("login"));
    const auto limit = std::chrono::steady_clock::now() + kRealTimeLimit;
    while (opened_.empty() && std::chrono::steady_clock::now() < limit) runFor(10ms);
    opened_.clear();
    EXPECT_EQ(run(login->run("status")), Outcome(std::unexpected(Failure::of(ConnectionCase::busy)))) << name;

    auto terminated = spawn(login->terminateProcess());
    runFor(300ms);
    // A program that ignores SIGTERM gets SIGKILL once 100 polls of 20 ms have passed.
    clock_.advance(2s, [this] { runFor(1ms); });
    EXPECT_TRUE(wait(terminated)) << name;
    EXPECT_EQ(wait(outcome), Outcome(std::unexpected(Failure::of(ConnectionCase::cancelled)))) << name;
    EXPECT_TRUE(run(login->terminateProcess())) << name << ": none was left";
  }
}

// The run is still checking its program when the termination comes: nothing runs yet, so the
// termination has nothing to stop, yet the run must not start the program afterwards.
TEST_F(VodiDUDLoginProcessTest, ATerminationWhileTheProgramIsCheckedEndsTheRunBeforeItsProgramStarts) {
  const LoginProgramPackage package(foundation::testing::buildPath("SCRIPTED_VODIDUD_LOGIN_PATH"));
  const auto record = package.directory() / "launch";
  package.script("login", "record " + record.string() + "\nline {\"state\":\"authorizing\",\"authorizationURL\":\"" + kPage +
                              "\"}\nsleep 60000\n");
  package.script("status", "line {\"state\":\"notConnected\"}\n");
  const auto login = driver(package);
  // The check waits on the blocking pool until the termination has come: on a busy machine it would
  // otherwise end, and the program start, before the termination is asked for.
  auto checks = package.holdChecks();
  auto outcome = spawn(login->run("login"));
  io_.restart();
  io_.poll();
  auto terminated = spawn(login->terminateProcess());
  EXPECT_TRUE(wait(terminated));
  checks.set_value();
  EXPECT_EQ(wait(outcome), Outcome(std::unexpected(Failure::of(ConnectionCase::cancelled))));
  runFor(100ms);
  EXPECT_FALSE(std::filesystem::exists(record)) << "the program never started";
  EXPECT_TRUE(opened_.empty());
  // The next run is not cancelled by the termination before it.
  EXPECT_EQ(run(login->run("status")), Outcome(snapshotOf("notConnected")));
}

}  // namespace
}  // namespace wayfern
