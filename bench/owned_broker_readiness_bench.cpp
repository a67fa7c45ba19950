// One runtime generation's preparation up to an accepted broker readiness line: the generation directory
// and nonces made, the provider opened and hashed, the listener bound, the broker child launched and its
// line read; baseline: the same broker program started alone on a bound listener until its line arrives.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/browser_integration/owned_runtime/broker/macos_owned_browser_broker_process.hpp"
#include "app/browser_integration/owned_runtime/launch/macos_owned_browser_runtime_launch.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/application_locations.hpp"
#include "platform/system_log.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class QuietLog final : public platform::SystemLog {
 protected:
  void writeEscapedLine(const std::string&) override {}
};

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The broker program on its own: a listener bound here, the program spawned with the broker variables,
// timed until its readiness line is read.
double brokerAlone(const std::string& program, const fs::path& directory) {
  const std::string socketPath = (directory / "alone.sock").string();
  fs::remove(socketPath);
  const auto start = Clock::now();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  foundation::bindUnixSocket(listener, socketPath);
  ::listen(listener, 64);
  int output[2];
  ::pipe2(output, O_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, listener, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  // Its diagnostic events are not what is measured.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> arguments{program, "--browser-connection-broker-v1"};
  std::vector<std::string> environment{
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET=" + socketPath,
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE=" + foundation::Uuid::random().lowercaseText(),
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION=" + foundation::Uuid::random().lowercaseText(),
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_PARENT_PID=" + std::to_string(::getpid()),
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_LISTENER_FD=0",
      "HOME=" + directory.string(),
      "LANG=en_US.UTF-8",
      "PATH=/usr/bin:/bin:/usr/sbin:/sbin"};
  std::vector<char*> argv, envp;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  std::string line;
  char buffer[1024];
  while (line.find('\n') == std::string::npos) {
    const ssize_t count = ::read(output[0], buffer, sizeof buffer);
    if (count <= 0) break;
    line.append(buffer, static_cast<std::size_t>(count));
  }
  const double elapsed = microsecondsSince(start);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(output[0]);
  ::close(listener);
  fs::remove(socketPath);
  return elapsed;
}

void PreparationToBrokerReadinessAgainstTheBrokerAlone(benchmark::State& state) {
  const std::string program = foundation::testing::buildPath("CT_BROWSER_PROGRAM_PROVIDER_FOR_BROKER");
  const std::string digest = *foundation::sha256HexOfFile(program);
  foundation::testing::TemporaryDirectory runtime;
  const platform::ApplicationLocations locations(
      platform::Environment::of({{"XDG_RUNTIME_DIR", runtime.path().string()}}));
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::thread thread([&] { io.run(); });
  foundation::SystemClock clock;
  QuietLog log;
  wayfern::OwnedRuntimeLaunchArtifacts artifacts;
  artifacts.provider = {program, digest};

  wayfern::bench::measureSideBySide(
      state,
      [&] {
        const auto start = Clock::now();
        auto launch = wayfern::MacOSOwnedBrowserRuntimeLaunch::prepare(artifacts, locations, {});
        if (!launch) {
          state.SkipWithError(("preparation failed: " + launch.error().code).c_str());
          return 0.0;
        }
        auto broker = wayfern::MacOSOwnedBrowserBrokerProcess::create(io.get_executor(), clock, log,
                                                                      {.providerURL = program,
                                                                       .providerSHA256 = digest,
                                                                       .rootURL = launch->rootURL(),
                                                                       .runtimeGeneration = launch->generation(),
                                                                       .userHome = runtime.path().string(),
                                                                       .onUnexpectedExit = {},
                                                                       .environment = platform::Environment::of({}),
                                                                       .timings = {}});
        const auto started = foundation::testing::futureOfAwaitable(io.get_executor(), broker->start()).get();
        const double elapsed = microsecondsSince(start);
        if (!started) state.SkipWithError(("the broker did not start: " + started.error().text()).c_str());
        foundation::testing::futureOfAwaitable(io.get_executor(), broker->stopRecovery()).get();
        (void)foundation::testing::futureOfAwaitable(io.get_executor(), broker->pauseForShutdown()).get();
        (void)foundation::testing::futureOfAwaitable(io.get_executor(), broker->closeListener()).get();
        (void)launch->removeGenerationDirectory();
        return elapsed;
      },
      [&] { return brokerAlone(program, runtime.path()); });
  work.reset();
  thread.join();
}
BENCHMARK(PreparationToBrokerReadinessAgainstTheBrokerAlone)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(wayfern::bench::measuredOrShort(20));

}  // namespace
