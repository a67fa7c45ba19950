#include "app/browser_integration/owned_runtime/warm_up/macos_owned_browser_node_warmup.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Outcome = MacOSOwnedBrowserNodeWarmup::Outcome;

// A child standing in for Node: it notes its process id, then does what `body` says.
class ScriptedChild {
 public:
  explicit ScriptedChild(const std::string& body) {
    foundation::testing::writeTestFile(path(), "#!/bin/sh\necho $$ > '" + pidFile().string() + "'\n" + body + "\n");
    fs::permissions(path(), fs::perms(0755));
  }
  fs::path path() const { return directory_.path() / "node"; }
  fs::path pidFile() const { return directory_.path() / "pid"; }
  fs::path file(const std::string& name) const { return directory_.path() / name; }
  // The shell creates the file before it writes the id: started once the whole line is there.
  bool started() const {
    std::string line;
    std::ifstream file(pidFile());
    return std::getline(file, line) && !file.eof() && processID() > 0;
  }
  pid_t processID() const {
    pid_t pid = 0;
    std::ifstream(pidFile()) >> pid;
    return pid;
  }
  // Gone altogether: neither running nor left unreaped.
  bool gone() const { return processID() > 0 && ::kill(processID(), 0) != 0 && errno == ESRCH; }
  // Ended, and not yet reaped by its parent.
  bool ended() const {
    std::ifstream status("/proc/" + std::to_string(processID()) + "/stat");
    std::string pid, name, state;
    status >> pid >> name >> state;
    return state == "Z";
  }

 private:
  foundation::testing::TemporaryDirectory directory_;
};

using foundation::testing::eventually;

// A run on the real clock, to its end.
Outcome runToEnd(const fs::path& node, foundation::Clock::Duration timeout = 3s) {
  asio::io_context io;
  foundation::SystemClock clock;
  auto outcome = asio::co_spawn(io, MacOSOwnedBrowserNodeWarmup::run(clock, node, timeout), asio::use_future);
  io.run();
  return outcome.get();
}

// A run on a virtual clock that the test drives, cancellable by the test.
class DrivenRun {
 public:
  DrivenRun(const fs::path& node, foundation::Clock::Duration timeout)
      : outcome_(asio::co_spawn(io_, MacOSOwnedBrowserNodeWarmup::run(clock_, node, timeout),
                                asio::bind_cancellation_slot(cancel_.slot(), asio::use_future))) {}
  void poll() { io_.poll(); }
  void advance(foundation::Clock::Duration by) {
    clock_.advance(by, [this] { io_.poll(); });
  }
  void cancel() { cancel_.emit(asio::cancellation_type::terminal); }
  std::future<Outcome>& outcome() { return outcome_; }
  bool finished() const { return outcome_.wait_for(0s) == std::future_status::ready; }

 private:
  asio::io_context io_;
  foundation::VirtualClock clock_;
  asio::cancellation_signal cancel_;
  std::future<Outcome> outcome_;
};

TEST(MacOSOwnedBrowserNodeWarmupTest, PinnedNodeEvaluatesTheEmptyModuleAndCompletes) {
  EXPECT_EQ(runToEnd(foundation::testing::buildPath("CT_STAGED_NODE")), Outcome::completed);
}

TEST(MacOSOwnedBrowserNodeWarmupTest, ChildGetsTheThreeArgumentsOnlyLangTheRootFolderAndNullStreams) {
  ScriptedChild child(
      "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\n"
      "tr '\\0' '\\n' < /proc/$$/environ > \"$(dirname \"$0\")/environment\"\n"
      "pwd > \"$(dirname \"$0\")/folder\"\n"
      "streams=$(for fd in 0 1 2; do readlink /proc/$$/fd/$fd; done); echo \"$streams\" > \"$(dirname "
      "\"$0\")/streams\"");
  ASSERT_EQ(runToEnd(child.path()), Outcome::completed);
  EXPECT_EQ(foundation::testing::readTestFile(child.file("arguments")), "--input-type=module\n--eval\nvoid 0\n");
  EXPECT_EQ(foundation::testing::readTestFile(child.file("environment")), "LANG=en_US.UTF-8\n");
  EXPECT_EQ(foundation::testing::readTestFile(child.file("folder")), "/\n");
  EXPECT_EQ(foundation::testing::readTestFile(child.file("streams")), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST(MacOSOwnedBrowserNodeWarmupTest, ChildThatEndsBadlyOrCannotStartIsReportedAsSuch) {
  struct Case {
    const char* name;
    const char* body;
    Outcome expected;
  };
  const Case cases[] = {
      {"exit status 1", "exit 1", Outcome::exitedUnsuccessfully},
      {"ended by a signal", "kill -TERM $$", Outcome::exitedUnsuccessfully},
      {"exit status 0", "exit 0", Outcome::completed},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    ScriptedChild child(entry.body);
    EXPECT_EQ(runToEnd(child.path()), entry.expected);
    EXPECT_TRUE(child.gone());
  }

  foundation::testing::TemporaryDirectory directory;
  const fs::path notExecutable = directory.path() / "node";
  foundation::testing::writeTestFile(notExecutable, "#!/bin/sh\nexit 0\n");
  ::chmod(notExecutable.c_str(), 0644);
  EXPECT_EQ(runToEnd(directory.path() / "missing"), Outcome::launchFailed);
  EXPECT_EQ(runToEnd(notExecutable), Outcome::launchFailed);
}

TEST(MacOSOwnedBrowserNodeWarmupTest, ChildStillRunningAtTheDeadlineIsKilledAndTimesOut) {
  ScriptedChild child("exec sleep 60");
  DrivenRun run(child.path(), 3s);
  run.poll();
  ASSERT_TRUE(eventually([&] { return child.started(); }));
  run.advance(2990ms);
  EXPECT_FALSE(run.finished());
  EXPECT_FALSE(child.gone());
  run.advance(10ms);
  ASSERT_TRUE(run.finished());
  EXPECT_EQ(run.outcome().get(), Outcome::timedOut);
  EXPECT_TRUE(child.gone());
}

TEST(MacOSOwnedBrowserNodeWarmupTest, CancellingTheRunKillsTheChildAndIsCancelledNotTimedOut) {
  ScriptedChild child("exec sleep 60");
  DrivenRun run(child.path(), 3s);
  run.poll();
  ASSERT_TRUE(eventually([&] { return child.started(); }));
  run.advance(50ms);
  run.cancel();
  run.poll();
  ASSERT_TRUE(run.finished());
  EXPECT_EQ(run.outcome().get(), Outcome::cancelled);
  EXPECT_TRUE(child.gone());
}

TEST(MacOSOwnedBrowserNodeWarmupTest, CancelledAfterACleanExitButBeforeTheDecisionIsCancelled) {
  // It lives past the run's first look at it, then exits cleanly.
  ScriptedChild child("sleep 0.3; exit 0");
  DrivenRun run(child.path(), 3s);
  run.poll();
  // The child has exited while the run sleeps between two looks at it.
  ASSERT_TRUE(eventually([&] { return child.started() && child.ended(); }));
  run.cancel();
  run.poll();
  ASSERT_TRUE(run.finished());
  EXPECT_EQ(run.outcome().get(), Outcome::cancelled);
  EXPECT_TRUE(child.gone());
}

// The caller's coroutine is cancelled while it waits for something else, then starts the run.
asio::awaitable<Outcome> runAfterCancellation(foundation::Clock& clock, fs::path node) {
  co_await asio::this_coro::throw_if_cancelled(false);
  try {
    co_await clock.sleepFor(1h);
  } catch (const boost::system::system_error&) {
  }
  co_return co_await MacOSOwnedBrowserNodeWarmup::run(clock, std::move(node), 3s);
}

TEST(MacOSOwnedBrowserNodeWarmupTest, CancelledBeforeTheStartRunsNothing) {
  ScriptedChild child("exit 0");
  asio::io_context io;
  foundation::VirtualClock clock;
  asio::cancellation_signal cancel;
  auto outcome = asio::co_spawn(io, runAfterCancellation(clock, child.path()),
                                asio::bind_cancellation_slot(cancel.slot(), asio::use_future));
  io.poll();
  cancel.emit(asio::cancellation_type::terminal);
  io.poll();
  ASSERT_EQ(outcome.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(outcome.get(), Outcome::cancelled);
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(child.started());
}

TEST(MacOSOwnedBrowserNodeWarmupTest, OutcomeFromItsExactRawTextOnly) {
  for (const Outcome outcome : foundation::allCases<Outcome>()) {
    EXPECT_EQ(MacOSOwnedBrowserNodeWarmup::outcomeFromRawValue(foundation::caseName(outcome)), outcome);
  }
  EXPECT_EQ(foundation::caseName(Outcome::exitedUnsuccessfully), "exitedUnsuccessfully");
  EXPECT_EQ(MacOSOwnedBrowserNodeWarmup::outcomeFromRawValue("Completed"), std::nullopt);
  EXPECT_EQ(MacOSOwnedBrowserNodeWarmup::outcomeFromRawValue("completed "), std::nullopt);
}

}  // namespace
}  // namespace wayfern
