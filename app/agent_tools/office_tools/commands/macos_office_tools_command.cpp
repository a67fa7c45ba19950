#include "app/agent_tools/office_tools/commands/macos_office_tools_command.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <optional>

#include "foundation/concurrency/cancellation.hpp"
#include "foundation/text/errno_text.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace {

using Result = std::expected<void, OfficeToolsStepError>;

// The current user's home directory from the user database (not from HOME, which the child replaces).
std::expected<std::string, OfficeToolsStepError> userHomeDirectory() {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  for (;;) {
    error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (error != ERANGE) break;
    buffer.resize(buffer.size() * 2);
  }
  if (error != 0) {
    return std::unexpected(
        OfficeToolsStepError::platform("cannot read the user database: " + foundation::errnoText(error)));
  }
  if (found == nullptr || found->pw_dir == nullptr) {
    return std::unexpected(OfficeToolsStepError::platform("the user database has no home for this user"));
  }
  return std::string(found->pw_dir);
}

// Closes `descriptor` once; the error text when the close fails.
std::optional<std::string> closeOnce(int& descriptor) {
  const int closing = std::exchange(descriptor, -1);
  if (closing < 0 || ::close(closing) == 0 || errno == EINTR) return std::nullopt;
  return "cannot close the command log: " + foundation::errnoText(errno);
}

// The first error of a failed step, after the write handle was closed: a failing close makes it
// `cleanup`, with the first error's text as the original.
OfficeToolsStepError afterClosing(OfficeToolsStepError first, int& writeHandle) {
  if (const auto closeError = closeOnce(writeHandle)) {
    return MacOSOfficeToolsFailure::cleanup(first.text(), *closeError);
  }
  return first;
}

// At most `limit` bytes from the log's start; the log is then removed.
std::expected<std::string, OfficeToolsStepError> readBackAndRemove(const std::filesystem::path& log,
                                                                   std::size_t limit) {
  const int readHandle = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
  if (readHandle < 0) {
    return std::unexpected(OfficeToolsStepError::platform("cannot open the command log " + log.string() + ": " +
                                                          foundation::errnoText(errno)));
  }
  std::string bytes(limit, '\0');
  std::size_t filled = 0;
  int readError = 0;
  while (filled < limit) {
    const ssize_t count = ::read(readHandle, bytes.data() + filled, limit - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) readError = errno;
    if (count <= 0) break;
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);
  const int closed = ::close(readHandle);
  const int closeError = errno;
  if (readError != 0 || (closed != 0 && closeError != EINTR)) {
    return std::unexpected(
        OfficeToolsStepError::platform("cannot read the command log " + log.string() + ": " +
                                       foundation::errnoText(readError != 0 ? readError : closeError)));
  }
  if (::unlink(log.c_str()) != 0) {
    return std::unexpected(OfficeToolsStepError::platform("cannot remove the command log " + log.string() + ": " +
                                                          foundation::errnoText(errno)));
  }
  return bytes;
}

bool isCancellationError(const boost::system::system_error& error) {
  return error.code() == boost::asio::error::operation_aborted;
}

}  // namespace

MacOSOfficeToolsCommand::MacOSOfficeToolsCommand(const boost::asio::any_io_executor& executor, foundation::Clock& clock)
    : Actor(executor), clock_(clock) {}

boost::asio::awaitable<Result> MacOSOfficeToolsCommand::run(std::string executable, std::vector<std::string> arguments,
                                                            std::filesystem::path logDirectory) {
  return onStrand([this, executable = std::move(executable), arguments = std::move(arguments),
                   logDirectory = std::move(logDirectory)]() -> boost::asio::awaitable<Result> {
    const std::filesystem::path log = logDirectory / ("command-" + foundation::Uuid::random().text() + ".log");
    int writeHandle = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (writeHandle < 0) {
      co_return std::unexpected(OfficeToolsStepError(
          MacOSOfficeToolsFailure::filesystem(office_tools_operation::createCommandLog, log.string())));
    }
    const auto home = userHomeDirectory();
    if (!home) co_return std::unexpected(afterClosing(home.error(), writeHandle));
    const int nullDevice = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nullDevice < 0) {
      const std::string text = "cannot open the null device: " + foundation::errnoText(errno);
      co_return std::unexpected(afterClosing(OfficeToolsStepError::platform(text), writeHandle));
    }
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
      ::close(nullDevice);
      co_return std::unexpected(afterClosing(MacOSOfficeToolsFailure::cancelled(), writeHandle));
    }
    const std::vector<std::string> environment{std::string("PATH=") + kSearchPath, "HOME=" + *home};
    auto child = platform::ChildProcess::spawn(platform::ExecutableFile(std::filesystem::path(executable)), arguments,
                                               environment,
                                               platform::ChildStandardStreams{nullDevice, writeHandle, writeHandle});
    ::close(nullDevice);
    if (!child) {
      co_return std::unexpected(afterClosing(OfficeToolsStepError::platform(child.error().describe()), writeHandle));
    }

    std::optional<platform::ChildTermination> termination;
    bool cancelled = false;
    while (!cancelled) {
      auto ended = child->waitForExit(std::chrono::milliseconds(0));
      if (!ended) {
        co_return std::unexpected(afterClosing(OfficeToolsStepError::platform(ended.error().describe()), writeHandle));
      }
      if ((termination = *ended)) break;
      try {
        co_await clock_.sleepFor(kExitPollInterval);
      } catch (const boost::system::system_error& error) {
        if (!isCancellationError(error)) throw;
        cancelled = true;
      }
    }
    if (cancelled) {
      const auto delivery = child->sendSignal(SIGKILL);
      if (!delivery) {
        const auto failure = MacOSOfficeToolsFailure::filesystem(office_tools_operation::cancelCommand,
                                                                 errnoReason(delivery.error().errorNumber));
        co_return std::unexpected(afterClosing(failure, writeHandle));
      }
      // The killed child ends at once; this wait is not cancelled again.
      co_await boost::asio::this_coro::reset_cancellation_state();
      while (true) {
        auto ended = child->waitForExit(std::chrono::milliseconds(0));
        if (!ended || *ended) break;
        co_await clock_.sleepFor(std::chrono::milliseconds(1));
      }
      co_return std::unexpected(afterClosing(MacOSOfficeToolsFailure::cancelled(), writeHandle));
    }

    if (const auto closeError = closeOnce(writeHandle)) {
      co_return std::unexpected(OfficeToolsStepError::platform(*closeError));
    }
    auto diagnostic = readBackAndRemove(log, kDiagnosticLimit);
    if (!diagnostic) co_return std::unexpected(diagnostic.error());
    if (termination->status != 0 || termination->kind == platform::ChildTermination::Kind::signalled) {
      co_return std::unexpected(OfficeToolsStepError(MacOSOfficeToolsFailure::command(
          executable, termination->status, foundation::text::replacingInvalidUTF8(*diagnostic))));
    }
    co_return Result{};
  });
}

}  // namespace wayfern
