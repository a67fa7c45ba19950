#include "app/conversation/git_changes/git/macos_conversation_git_process.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/conversation/git_changes/git/conversation_git_isolated_repository.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/escaped_exception_reporter.hpp"
#include "foundation/concurrency/waitable_descriptor.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/text/errno_text.hpp"
#include "foundation/text/failure_text.hpp"
#include "foundation/text/utf8.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace {

using GitRunFailure = MacOSConversationGitProcessFailure;
using GitRunFailureKind = MacOSConversationGitProcessFailureKind;
using GitStream = boost::asio::posix::stream_descriptor;

// What one output pipe gave: everything up to the limit, and whether more came.
struct GitCapturedStream {
  std::string bytes;
  bool overflowed = false;
};

// Reads to the end of the pipe; past the limit it keeps reading and drops, so git never blocks on a
// full pipe. A cancelled read just ends it.
boost::asio::awaitable<void> captureGitStream(GitStream& stream, GitCapturedStream& into) {
  std::array<char, 65'536> buffer{};
  for (;;) {
    auto [error, count] =
        co_await stream.async_read_some(boost::asio::buffer(buffer), boost::asio::as_tuple(boost::asio::use_awaitable));
    if (error) co_return;
    if (into.bytes.size() + count > MacOSConversationGitProcess::largestOutputByteCount) {
      into.overflowed = true;
    } else {
      into.bytes.append(buffer.data(), count);
    }
  }
}

// Opened without following a link, and trusted only as described in the header.
std::expected<std::shared_ptr<const foundation::UniqueDescriptor>, GitRunFailure> openVerifiedGit(
    const std::filesystem::path& program) {
  auto file = std::make_shared<foundation::UniqueDescriptor>(::open(program.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!file->isOpen() || ::fstat(file->get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      (status.st_mode & S_IXUSR) == 0) {
    return std::unexpected(GitRunFailure{GitRunFailureKind::helperUnavailable});
  }
  // Anyone but root able to change it could make us run their program.
  if (status.st_uid != 0 || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return std::unexpected(GitRunFailure{GitRunFailureKind::helperIntegrity});
  }
  return file;
}

// Everything before the child runs that touches files or blocks: for the blocking executor.
std::expected<platform::ChildProcess, GitRunFailure> startGit(const std::filesystem::path& program,
                                                              const std::vector<std::string>& commandLine,
                                                              const std::vector<std::string>& environment,
                                                              const std::optional<std::filesystem::path>& isolatedRepository) {
  auto verified = openVerifiedGit(program);
  if (!verified) return std::unexpected(verified.error());
  if (isolatedRepository) {
    if (auto made = ConversationGitIsolatedRepository::ensure(*isolatedRepository); !made) {
      return std::unexpected(GitRunFailure{GitRunFailureKind::fileIO, made.error()});
    }
  }
  auto spawned = platform::ChildProcess::spawn(platform::ExecutableFile(*verified, program), commandLine, environment);
  if (!spawned) return std::unexpected(GitRunFailure{GitRunFailureKind::launch, spawned.error().errorNumber});
  spawned->closeStandardInput();
  return std::move(*spawned);
}

std::int32_t gitStatusOf(const platform::ChildTermination& termination) {
  return termination.kind == platform::ChildTermination::Kind::exited ? termination.status : 128 + termination.status;
}

}  // namespace

std::string MacOSConversationGitProcessFailure::describe() const {
  foundation::FailureText text(kind);
  if (kind == GitRunFailureKind::launch || kind == GitRunFailureKind::fileIO) text.raw("", foundation::errnoText(code));
  return text.plain();
}

MacOSConversationGitProcess::MacOSConversationGitProcess(foundation::Clock& clock, foundation::BlockingExecutor& blocking,
                                                         std::filesystem::path program)
    : clock_(clock), blocking_(blocking), program_(std::move(program)) {}

const std::vector<std::string>& MacOSConversationGitProcess::leadingArguments() {
  static const std::vector<std::string> arguments{
      "--no-optional-locks", "--literal-pathspecs", "-c", "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null",
      "-c", "core.attributesFile=/dev/null", "-c", "core.autocrlf=false", "-c", "apply.ignoreWhitespace=false"};
  return arguments;
}

std::vector<std::string> MacOSConversationGitProcess::environment(const std::filesystem::path& home) {
  return {"PATH=/usr/bin:/bin",  "HOME=" + home.string(),     "LC_ALL=C",
          "GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=/dev/null", "GIT_TERMINAL_PROMPT=0",
          "GIT_EXTERNAL_DIFF=",  "GIT_PAGER=cat"};
}

boost::asio::awaitable<std::expected<MacOSConversationGitProcess::Output, MacOSConversationGitProcessFailure>>
MacOSConversationGitProcess::run(std::vector<std::string> arguments, std::filesystem::path cwd,
                                 std::filesystem::path directory) {
  auto running = runChild(std::move(arguments), std::move(cwd), environment(directory), std::nullopt);
  co_return co_await std::move(running);
}

boost::asio::awaitable<std::expected<MacOSConversationGitProcess::Output, MacOSConversationGitProcessFailure>>
MacOSConversationGitProcess::runOnFiles(std::vector<std::string> arguments, std::filesystem::path workTree,
                                        std::filesystem::path directory) {
  std::filesystem::path repository = directory / std::string(isolatedRepositoryName);
  std::vector<std::string> isolated = environment(directory);
  isolated.push_back("GIT_DIR=" + repository.string());
  isolated.push_back("GIT_WORK_TREE=" + workTree.string());
  auto running = runChild(std::move(arguments), std::move(workTree), std::move(isolated), std::move(repository));
  co_return co_await std::move(running);
}

boost::asio::awaitable<std::expected<MacOSConversationGitProcess::Output, MacOSConversationGitProcessFailure>>
MacOSConversationGitProcess::runChild(std::vector<std::string> arguments, std::filesystem::path cwd,
                                      std::vector<std::string> environment,
                                      std::optional<std::filesystem::path> isolatedRepository) {
  using namespace boost::asio::experimental::awaitable_operators;
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  if (foundation::isCancelled(cancellation)) co_return std::unexpected(GitRunFailure{GitRunFailureKind::cancelled});
  std::vector<std::string> commandLine = leadingArguments();
  commandLine.insert(commandLine.end(), {"-C", cwd.string()});
  commandLine.insert(commandLine.end(), std::make_move_iterator(arguments.begin()),
                     std::make_move_iterator(arguments.end()));
  auto starting = blocking_.run([program = program_, commandLine = std::move(commandLine),
                                 environment = std::move(environment), isolatedRepository = std::move(isolatedRepository)] {
    return startGit(program, commandLine, environment, isolatedRepository);
  });
  auto spawned = co_await std::move(starting);
  if (!spawned) co_return std::unexpected(spawned.error());
  platform::ChildProcess& child = *spawned;
  // Cancelled while it started: the child is stopped as it goes (ChildProcess's destructor).
  if (foundation::isCancelled(cancellation)) co_return std::unexpected(GitRunFailure{GitRunFailureKind::cancelled});

  const auto executor = co_await boost::asio::this_coro::executor;
  auto exitWatch = foundation::waitableDuplicate(executor, child.pidDescriptor());
  auto standardOutput = foundation::waitableDuplicate(executor, child.standardOutput());
  auto standardError = foundation::waitableDuplicate(executor, child.standardError());
  if (!exitWatch || !standardOutput || !standardError) {
    const int error = !exitWatch ? exitWatch.error() : !standardOutput ? standardOutput.error() : standardError.error();
    co_return std::unexpected(GitRunFailure{GitRunFailureKind::launch, error});
  }
  child.closeStandardOutput();
  child.closeStandardError();

  GitCapturedStream output;
  GitCapturedStream errors;
  bool timedOut = false;
  try {
    // Made apart from their await: g++ 12 destroys the temporaries of a co_await expression twice.
    auto collection = foundation::waitUntilReadable(*exitWatch) && captureGitStream(*standardOutput, output) &&
                      captureGitStream(*standardError, errors);
    auto race = std::move(collection) ||
                clock_.sleepUntilContinuous(clock_.continuousNow() + std::chrono::duration_cast<foundation::ContinuousClock::duration>(runTimeLimit));
    const auto first = co_await std::move(race);
    if (first.index() == 1) {
      timedOut = true;
      (void)child.sendSignal(SIGTERM);
      auto grace = foundation::waitUntilReadable(*exitWatch) || clock_.sleepFor(terminationGrace);
      if ((co_await std::move(grace)).index() == 1) (void)child.sendSignal(SIGKILL);
    }
  } catch (...) {
    // A cancelled caller ends the waits with exceptions (one per branch); the child is stopped below.
    // Anything else is unexpected and reported, and the child is stopped all the same.
    foundation::reportEscapedException("git run wait", std::current_exception());
  }
  if (foundation::isCancelled(cancellation) && !timedOut) {
    (void)child.sendSignal(SIGTERM);
    co_return std::unexpected(GitRunFailure{GitRunFailureKind::cancelled});
  }
  if (timedOut) co_return std::unexpected(GitRunFailure{GitRunFailureKind::timedOut});
  const auto ended = child.waitForExit(std::chrono::milliseconds(0));
  if (!ended || !ended->has_value()) co_return std::unexpected(GitRunFailure{GitRunFailureKind::launch, ESRCH});
  if (output.overflowed || errors.overflowed) co_return std::unexpected(GitRunFailure{GitRunFailureKind::outputLimit});
  co_return Output{gitStatusOf(**ended), std::move(output.bytes), foundation::text::replacingInvalidUTF8(errors.bytes)};
}

}  // namespace wayfern
