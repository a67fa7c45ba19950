#include "app/conversation/git_changes/git/macos_conversation_git_process.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "app/conversation/git_changes/git/testing/git_test_repository.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using GitProcessKind = MacOSConversationGitProcessFailureKind;
using GitRun = std::expected<MacOSConversationGitProcess::Output, MacOSConversationGitProcessFailure>;

class MacOSConversationGitProcessTest : public ::testing::Test {
 protected:
  GitRun run(MacOSConversationGitProcess& git, std::vector<std::string> arguments) {
    return testing::runToEnd(io_, git.run(std::move(arguments), directory_.path(), directory_.path()));
  }

  boost::asio::io_context io_;
  foundation::BlockingExecutor blocking_;
  foundation::SystemClock clock_;
  foundation::testing::TemporaryDirectory directory_;
};

TEST_F(MacOSConversationGitProcessTest, StatusIsReturnedWithGitsMessage) {
  MacOSConversationGitProcess git(clock_, blocking_);
  auto output = run(git, {"rev-parse", "--show-toplevel"});
  ASSERT_TRUE(output.has_value()) << output.error().describe();
  EXPECT_EQ(output->status, 128);
  EXPECT_NE(output->stderrText.find("not a git repository"), std::string::npos) << output->stderrText;
  EXPECT_TRUE(output->stdoutBytes.empty());
}

TEST_F(MacOSConversationGitProcessTest, ChildSeesOnlyTheFixedEnvironment) {
  ::setenv("CORVANE_GIT_TEST_MARKER", "inherited", 1);
  MacOSConversationGitProcess git(clock_, blocking_);
  auto output = run(git, {"-c", "alias.show-environment=!env", "show-environment"});
  ::unsetenv("CORVANE_GIT_TEST_MARKER");
  ASSERT_TRUE(output.has_value()) << output.error().describe();
  ASSERT_EQ(output->status, 0) << output->stderrText;
  const std::string& environment = output->stdoutBytes;
  EXPECT_NE(environment.find("HOME=" + directory_.path().string() + "\n"), std::string::npos) << environment;
  // git puts its own program folder before the PATH it was given when it runs an alias.
  EXPECT_NE(environment.find(":/usr/bin:/bin\n"), std::string::npos) << environment;
  for (const char* fixed : {"LC_ALL=C\n", "GIT_CONFIG_NOSYSTEM=1\n",
                            "GIT_CONFIG_GLOBAL=/dev/null\n", "GIT_TERMINAL_PROMPT=0\n", "GIT_PAGER=cat\n"}) {
    EXPECT_NE(environment.find(fixed), std::string::npos) << fixed;
  }
  EXPECT_EQ(environment.find("CORVANE_GIT_TEST_MARKER"), std::string::npos);
}

TEST_F(MacOSConversationGitProcessTest, OutputUpToTheLimitIsKeptAndOneByteMoreFails) {
  MacOSConversationGitProcess git(clock_, blocking_);
  const auto limit = std::to_string(MacOSConversationGitProcess::largestOutputByteCount);
  auto exact = run(git, {"-c", "alias.emit=!head -c " + limit + " /dev/zero", "emit"});
  ASSERT_TRUE(exact.has_value()) << exact.error().describe();
  EXPECT_EQ(exact->stdoutBytes.size(), MacOSConversationGitProcess::largestOutputByteCount);
  auto over = run(git, {"-c", "alias.emit=!head -c " + limit + " /dev/zero; echo", "emit"});
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().kind, GitProcessKind::outputLimit);
  auto errors = run(git, {"-c", "alias.emit=!head -c " + limit + " /dev/zero >&2; echo >&2", "emit"});
  ASSERT_FALSE(errors.has_value());
  EXPECT_EQ(errors.error().kind, GitProcessKind::outputLimit);
}

// Runs git from a task whose caller has cancelled it while it waited for something else first.
boost::asio::awaitable<GitRun> runAfterCancelledWait(foundation::VirtualClock& clock, MacOSConversationGitProcess& git,
                                                     std::vector<std::string> arguments,
                                                     std::filesystem::path directory) {
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  try {
    co_await clock.sleepFor(1h);
  } catch (const boost::system::system_error&) {
  }
  auto run = git.run(std::move(arguments), directory, directory);
  co_return co_await std::move(run);
}

TEST_F(MacOSConversationGitProcessTest, CancelledBeforeItStartsRunsNothing) {
  foundation::VirtualClock clock;
  MacOSConversationGitProcess git(clock, blocking_);
  const auto marker = directory_.path() / "ran";
  boost::asio::cancellation_signal signal;
  auto pending = boost::asio::co_spawn(
      io_, runAfterCancelledWait(clock, git, {"-c", "alias.mark=!touch " + marker.string(), "mark"}, directory_.path()),
      boost::asio::bind_cancellation_slot(signal.slot(), boost::asio::use_future));
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (clock.pendingSleeperCount() == 0 && std::chrono::steady_clock::now() < limit) io_.run_one_for(10ms);
  signal.emit(boost::asio::cancellation_type::terminal);
  auto result = foundation::testing::waitOnIoContext(io_, std::move(pending), 60s, "the cancelled run");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, GitProcessKind::cancelled);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(MacOSConversationGitProcessTest, CancelledWhileGitRunsStopsItAndFails) {
  MacOSConversationGitProcess git(clock_, blocking_);
  const auto started = directory_.path() / "started";
  boost::asio::cancellation_signal signal;
  auto pending = boost::asio::co_spawn(
      io_, git.run({"-c", "alias.wait=!touch " + started.string() + "; sleep 30", "wait"}, directory_.path(),
                   directory_.path()),
      boost::asio::bind_cancellation_slot(signal.slot(), boost::asio::use_future));
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < limit) io_.run_one_for(10ms);
  ASSERT_TRUE(std::filesystem::exists(started));
  const auto cancelledAt = std::chrono::steady_clock::now();
  signal.emit(boost::asio::cancellation_type::terminal);
  auto result = foundation::testing::waitOnIoContext(io_, std::move(pending), 60s, "the cancelled run");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, GitProcessKind::cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, 20s);  // not the 30 seconds git would have taken
}

TEST_F(MacOSConversationGitProcessTest, ChildIgnoringTerminationIsKilledOneSecondAfterTheLimit) {
  foundation::VirtualClock clock;
  MacOSConversationGitProcess git(clock, blocking_);
  const auto started = directory_.path() / "started";
  // git passes the termination on to the alias's shell and waits for it; the shell ignores it.
  auto pending = boost::asio::co_spawn(
      io_, git.run({"-c", "alias.stuck=!trap '' TERM; touch " + started.string() + "; sleep 20", "stuck"},
                   directory_.path(), directory_.path()),
      boost::asio::use_future);
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while ((!std::filesystem::exists(started) || clock.pendingSleeperCount() == 0) &&
         std::chrono::steady_clock::now() < limit) {
    io_.run_one_for(10ms);
  }
  ASSERT_EQ(clock.pendingSleeperCount(), 1u);
  clock.advance(MacOSConversationGitProcess::runTimeLimit);
  while (clock.pendingSleeperCount() == 0 && std::chrono::steady_clock::now() < limit) io_.run_one_for(10ms);
  // Terminated, yet still running: only the grace period is left.
  ASSERT_EQ(clock.pendingSleeperCount(), 1u);
  EXPECT_NE(pending.wait_for(0s), std::future_status::ready);
  clock.advance(MacOSConversationGitProcess::terminationGrace);
  auto result = foundation::testing::waitOnIoContext(io_, std::move(pending), 60s, "the stuck run");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, GitProcessKind::timedOut);
}

TEST_F(MacOSConversationGitProcessTest, RunOnFilesWithoutRoomForItsRepositoryRunsNothing) {
  MacOSConversationGitProcess git(clock_, blocking_);
  const auto marker = directory_.path() / "ran";
  auto output = testing::runToEnd(io_, git.runOnFiles({"-c", "alias.mark=!touch " + marker.string(), "mark"},
                                                      directory_.path(), directory_.path() / "missing"));
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error(), (MacOSConversationGitProcessFailure{GitProcessKind::fileIO, ENOENT}));
  EXPECT_NE(output.error().describe().find("fileIO"), std::string::npos) << output.error().describe();
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// The program is trusted only as a root-owned regular executable nobody else may write; making such
// copies needs root.
TEST_F(MacOSConversationGitProcessTest, ProgramIsVerifiedBeforeItRuns) {
  if (::geteuid() != 0) GTEST_SKIP() << "making root-owned copies of git needs root";
  const auto copy = directory_.path() / "git";
  std::filesystem::copy_file(MacOSConversationGitProcess::systemGitPath, copy);
  const auto link = directory_.path() / "git-link";
  std::filesystem::create_symlink(copy, link);
  struct Case {
    std::filesystem::path program;
    ::mode_t mode;
    ::uid_t owner;
    std::optional<GitProcessKind> failure;
  };
  const std::vector<Case> cases{
      {copy, 0755, 0, std::nullopt},
      {copy, 0775, 0, GitProcessKind::helperIntegrity},
      {copy, 0757, 0, GitProcessKind::helperIntegrity},
      {copy, 0755, 65534, GitProcessKind::helperIntegrity},
      {copy, 0644, 0, GitProcessKind::helperUnavailable},
      {link, 0755, 0, GitProcessKind::helperUnavailable},
      {directory_.path() / "missing", 0755, 0, GitProcessKind::helperUnavailable},
      {directory_.path(), 0755, 0, GitProcessKind::helperUnavailable},
  };
  for (const Case& test : cases) {
    ASSERT_EQ(::chown(copy.c_str(), test.owner, 0), 0);
    ASSERT_EQ(::chmod(copy.c_str(), test.mode), 0);
    MacOSConversationGitProcess git(clock_, blocking_, test.program);
    auto output = run(git, {"--version"});
    if (!test.failure) {
      ASSERT_TRUE(output.has_value()) << output.error().describe();
      EXPECT_TRUE(output->stdoutBytes.starts_with("git version")) << output->stdoutBytes;
    } else {
      ASSERT_FALSE(output.has_value()) << test.program << " " << std::oct << test.mode;
      EXPECT_EQ(output.error().kind, *test.failure) << test.program << " " << std::oct << test.mode;
    }
  }
}

}  // namespace
}  // namespace wayfern
