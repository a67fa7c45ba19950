// The broker supervisor's checks, recovery, shut-down and listener against the fake broker program.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "app/browser_integration/owned_runtime/broker/macos_owned_browser_broker_process.hpp"
#include "app/browser_integration/owned_runtime/broker/testing/broker_process_fixture.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using testing::BrokerProcessFixture;
using testing::eventually;
using testing::processIsGone;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class BrokerSupervisionTest : public BrokerProcessFixture {
 protected:
  // The pid of the next start after `known` starts, and when it was seen.
  std::pair<pid_t, Clock::time_point> nextStart(std::size_t known, std::chrono::milliseconds limit = 10s) {
    pid_t pid = 0;
    EXPECT_TRUE(eventually(
        [&] {
          const auto starts = fakeStarts();
          if (starts.size() <= known) return false;
          pid = starts[known];
          return true;
        },
        limit));
    return {pid, Clock::now()};
  }
  int recoveredCount() const {
    const std::string recovered = "browser.brokerRecovered generation=" + generation_.lowercaseText();
    const auto lines = log_.lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(recovered) != std::string::npos;
    }));
  }
  // A Unix socket bound at `path`, left there.
  static void leaveSocketAt(const fs::path& path) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(foundation::bindUnixSocket(descriptor, path.string()), 0);
    ::close(descriptor);
  }
};

TEST_F(BrokerSupervisionTest, RefusesBeforeStartingAnything) {
  struct Scenario {
    const char* name;
    std::function<void(BrokerSupervisionTest& test, fs::path& provider, std::string& digest)> arrange;
    Case failure;
    bool needsRoot = false;
  };
  const std::vector<Scenario> scenarios{
      {"upper-case digest",
       [](BrokerSupervisionTest&, fs::path&, std::string& digest) {
         for (auto& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       },
       Case::invalidConfiguration},
      {"digest of 63 digits", [](BrokerSupervisionTest&, fs::path&, std::string& digest) { digest.pop_back(); },
       Case::invalidConfiguration},
      {"provider not named by an absolute path",
       [](BrokerSupervisionTest&, fs::path& provider, std::string&) { provider = provider.filename(); },
       Case::invalidConfiguration},
      {"directory of mode 0755",
       [](BrokerSupervisionTest& test, fs::path&, std::string&) {
         fs::permissions(test.root_, static_cast<fs::perms>(0755));
       },
       Case::directoryInvalid},
      {"directory of another user",
       [](BrokerSupervisionTest& test, fs::path&, std::string&) {
         ASSERT_EQ(::chown(test.root_.c_str(), 65534, 65534), 0);
       },
       Case::directoryInvalid, true},
      {"a file left at the socket path",
       [](BrokerSupervisionTest& test, fs::path&, std::string&) { std::ofstream(test.root_ / "broker.sock") << "x"; },
       Case::directoryInvalid},
      {"a socket left at the socket path",
       [](BrokerSupervisionTest& test, fs::path&, std::string&) { leaveSocketAt(test.root_ / "broker.sock"); },
       Case::directoryInvalid},
      {"provider without an execute bit",
       [](BrokerSupervisionTest&, fs::path& provider, std::string&) {
         fs::permissions(provider, static_cast<fs::perms>(0400));
       },
       Case::artifactInvalid},
      {"provider through a symbolic link",
       [](BrokerSupervisionTest& test, fs::path& provider, std::string&) {
         const fs::path link = test.folder_.path() / "provider-link";
         fs::create_symlink(provider, link);
         provider = link;
       },
       Case::artifactInvalid},
      {"provider with one byte changed",
       [](BrokerSupervisionTest&, fs::path& provider, std::string&) {
         fs::permissions(provider, static_cast<fs::perms>(0700));
         std::fstream file(provider, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(-1, std::ios::end);
         file.put('\x7f');
         file.close();
         fs::permissions(provider, static_cast<fs::perms>(0500));
       },
       Case::artifactInvalid},
      {"provider others may write",
       [](BrokerSupervisionTest&, fs::path& provider, std::string&) {
         fs::permissions(provider, static_cast<fs::perms>(0522));
       },
       Case::artifactInvalid},
  };
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    if (scenario.needsRoot && ::geteuid() != 0) continue;
    root_ = folder_.path() / "lc.abcd1234";
    fs::remove_all(root_);
    fs::create_directory(root_);
    fs::permissions(root_, fs::perms::owner_all);
    fs::path provider = fakeBroker();
    std::string digest = digestOf(provider);
    scenario.arrange(*this, provider, digest);
    const bool leftover = fs::exists(fs::symlink_status(root_ / "broker.sock"));
    const auto broker = makeBroker(provider, quickTimings(), digest);
    const auto started = await(broker->start());
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(), Failure::of(scenario.failure)) << started.error().text();
    EXPECT_TRUE(fakeStarts().empty());
    EXPECT_EQ(fs::exists(fs::symlink_status(root_ / "broker.sock")), leftover) << "the socket path is left as found";
  }
}

TEST_F(BrokerSupervisionTest, ProgramTheKernelCannotRunIsALaunchFailureThatKeepsTheListener) {
  // Executable and of the expected digest, but no program: the exec through its descriptor fails.
  const fs::path provider = folder_.path() / "not-a-program";
  std::ofstream(provider) << "just text\n";
  fs::permissions(provider, static_cast<fs::perms>(0500));
  const auto broker = makeBroker(provider);
  const auto started = await(broker->start());
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), Failure::launchFailed(ENOEXEC)) << started.error().text();
  EXPECT_EQ(started.error().text(), "launchFailed(code: " + std::to_string(ENOEXEC) + ")");
  EXPECT_EQ(await(broker->childProcessIdentifier()), std::nullopt);
  EXPECT_TRUE(fs::exists(root_ / "broker.sock"));
  ASSERT_TRUE(await(broker->closeListener()).has_value());
  EXPECT_FALSE(fs::exists(root_ / "broker.sock"));
}

TEST_F(BrokerSupervisionTest, ReadyChildThatDiesIsRestartedWithGrowingDelays) {
  const auto broker = makeBroker(fakeBroker());
  ASSERT_TRUE(await(broker->start()).has_value());

  // Killed as soon as each restart was accepted: the waits double from the first delay.
  auto [pid, seen] = nextStart(0);
  int recoveries = 0;
  for (const auto delay : {200ms, 400ms}) {
    const std::size_t known = fakeStarts().size();
    const auto killed = Clock::now();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    std::tie(pid, seen) = nextStart(known);
    EXPECT_GE(seen - killed, delay);
    ASSERT_TRUE(eventually([&] { return recoveredCount() == recoveries + 1; }));
    ++recoveries;
  }
  EXPECT_EQ(unexpectedExits(), (std::vector<Failure>{Failure::exited(SIGKILL), Failure::exited(SIGKILL)}));

  // A restart that fails is logged and tried again after the next, longer delay.
  script({"exit 1"});
  std::size_t known = fakeStarts().size();
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  std::tie(pid, seen) = nextStart(known);
  ASSERT_TRUE(eventually([&] { return log_.contains("browser.brokerRecoveryFailed reason=readinessInvalid"); }));
  const auto failedAt = Clock::now();
  script({"ready", "hold"});
  known = fakeStarts().size();
  std::tie(pid, seen) = nextStart(known);
  EXPECT_GE(seen - failedAt, 1'000ms) << "800 ms waited before the failed attempt, 1600 ms before this one";
  ASSERT_TRUE(eventually([&] { return recoveredCount() == recoveries + 1; }));
  EXPECT_EQ(unexpectedExits().size(), 3u);

  await(broker->stopRecovery());
  ASSERT_TRUE(await(broker->pauseForShutdown()).has_value());
  EXPECT_TRUE(processIsGone(pid));
  ASSERT_TRUE(await(broker->closeListener()).has_value());
  EXPECT_EQ(unexpectedExits().size(), 3u) << "a paused child is not reported";
}

TEST_F(BrokerSupervisionTest, ChildThatLivedLongRestartsAfterTheFirstDelayAgain) {
  auto timings = quickTimings();
  timings.stableLifetime = 500ms;
  const auto broker = makeBroker(fakeBroker(), timings);
  ASSERT_TRUE(await(broker->start()).has_value());
  auto [pid, seen] = nextStart(0);
  // Two quick deaths: the next wait would be 800 ms.
  for (int death = 0; death < 2; ++death) {
    const std::size_t known = fakeStarts().size();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    std::tie(pid, seen) = nextStart(known);
    ASSERT_TRUE(eventually([&] { return recoveredCount() == death + 1; }));
  }
  std::this_thread::sleep_for(700ms);
  const std::size_t known = fakeStarts().size();
  const auto killed = Clock::now();
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  std::tie(pid, seen) = nextStart(known);
  EXPECT_GE(seen - killed, 200ms);
  EXPECT_LT(seen - killed, 750ms);
  await(broker->stopRecovery());
  ASSERT_TRUE(await(broker->pauseForShutdown()).has_value());
}

TEST_F(BrokerSupervisionTest, PauseKillsAChildDeafToSIGTERMWithoutReportingOrRestartingIt) {
  script({"ignore-term", "ready", "hold"});
  const auto broker = makeBroker(fakeBroker());
  ASSERT_TRUE(await(broker->start()).has_value());
  const pid_t pid = *await(broker->childProcessIdentifier());
  const auto asked = Clock::now();
  ASSERT_TRUE(await(broker->pauseForShutdown()).has_value());
  EXPECT_GE(Clock::now() - asked, quickTimings().termination);
  EXPECT_TRUE(processIsGone(pid));
  std::this_thread::sleep_for(quickTimings().firstRecoveryDelay * 2);
  EXPECT_EQ(fakeStarts().size(), 1u);
  EXPECT_TRUE(unexpectedExits().empty());
  // Paused, it starts again on the same listener.
  script({"ready", "hold"});
  ASSERT_TRUE(await(broker->start()).has_value());
  ASSERT_TRUE(await(broker->pauseForShutdown()).has_value());
}

TEST_F(BrokerSupervisionTest, StartIsRefusedWhileAChildRunsAndOnceRecoveryStopped) {
  const auto broker = makeBroker(fakeBroker());
  ASSERT_TRUE(await(broker->start()).has_value());
  EXPECT_EQ(await(broker->start()).error(), Failure::of(Case::alreadyStarted));
  await(broker->stopRecovery());
  ASSERT_TRUE(await(broker->pauseForShutdown()).has_value());
  EXPECT_EQ(await(broker->start()).error(), Failure::of(Case::alreadyStarted));
  await(broker->scheduleRecovery());
  std::this_thread::sleep_for(quickTimings().firstRecoveryDelay * 2);
  EXPECT_EQ(fakeStarts().size(), 1u);
}

TEST_F(BrokerSupervisionTest, StopDuringTheReadinessWaitEndsItAndTheChild) {
  script({"sleep 5000", "ready", "hold"});
  const auto broker = makeBroker(fakeBroker());
  auto starting = foundation::testing::futureOfAwaitable(io_.get_executor(), broker->start());
  const auto [pid, seen] = nextStart(0);
  await(broker->stopRecovery());
  ASSERT_EQ(starting.wait_for(kWaitLimit), std::future_status::ready);
  const auto started = starting.get();
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), Failure::of(Case::readinessInvalid));
  EXPECT_TRUE(processIsGone(pid));
}

TEST_F(BrokerSupervisionTest, ListenerIsReusedAndRemovedOnlyWhileItIsItsOwn) {
  const auto broker = makeBroker(fakeBroker());
  const fs::path socket = root_ / "broker.sock";
  ASSERT_TRUE(await(broker->start()).has_value());
  const auto first = fs::status(socket);
  struct stat bound {};
  ASSERT_EQ(::lstat(socket.c_str(), &bound), 0);
  ASSERT_TRUE(await(broker->pauseForShutdown()).has_value());
  ASSERT_TRUE(await(broker->start()).has_value());
  struct stat reused {};
  ASSERT_EQ(::lstat(socket.c_str(), &reused), 0);
  EXPECT_EQ(reused.st_ino, bound.st_ino) << "the second child got the same listener";
  ASSERT_TRUE(await(broker->pauseForShutdown()).has_value());

  // Replaced by someone else: neither used nor removed.
  fs::remove(socket);
  std::ofstream(socket) << "not ours";
  EXPECT_EQ(await(broker->start()).error(), Failure::of(Case::socketIdentityChanged));
  EXPECT_EQ(await(broker->closeListener()).error(), Failure::of(Case::socketIdentityChanged));
  EXPECT_TRUE(fs::is_regular_file(socket));
  // Gone: closing succeeds.
  fs::remove(socket);
  EXPECT_TRUE(await(broker->closeListener()).has_value());
  EXPECT_EQ(fakeStarts().size(), 2u);
}

TEST_F(BrokerSupervisionTest, ReplacedGenerationDirectoryIsRefused) {
  const auto broker = makeBroker(fakeBroker());
  ASSERT_TRUE(await(broker->start()).has_value());
  ASSERT_TRUE(await(broker->pauseForShutdown()).has_value());
  fs::rename(root_, folder_.path() / "moved");
  fs::create_directory(root_);
  fs::permissions(root_, fs::perms::owner_all);
  EXPECT_EQ(await(broker->start()).error(), Failure::of(Case::directoryInvalid));
}

TEST_F(BrokerSupervisionTest, DiagnosticEventsReachTheLogWithTheGeneration) {
  // A line over the reader's 65,536 bytes is dropped as one event, and the child is never held up by it.
  script({R"(stderr {"code":"browser.helperConnected"}\n)", "stderr not a diagnostic\\n", "stderr-bytes 200000",
          "stderr \\n", "ready", "hold"});
  const auto broker = makeBroker(fakeBroker());
  ASSERT_TRUE(await(broker->start()).has_value());
  const std::string generation = "generation=" + generation_.lowercaseText();
  EXPECT_TRUE(eventually([&] {
    bool connected = false, unrecognized = false;
    for (const auto& line : log_.lines()) {
      connected |=
          line.find(generation) != std::string::npos && line.find("browser.helperConnected") != std::string::npos;
      unrecognized |= line.find("browser.diagnosticLineUnrecognized") != std::string::npos;
    }
    return connected && unrecognized;
  }));
  ASSERT_TRUE(await(broker->pauseForShutdown()).has_value());
}

}  // namespace
}  // namespace wayfern
