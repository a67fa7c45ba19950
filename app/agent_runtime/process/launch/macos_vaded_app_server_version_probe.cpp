#include "app/agent_runtime/process/launch/macos_vaded_app_server_version_probe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/this_coro.hpp>

#include "foundation/concurrency/deadline.hpp"
#include "foundation/concurrency/stop_request.hpp"
#include "foundation/concurrency/waitable_descriptor.hpp"
#include "foundation/text/errno_text.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "platform/child_process.hpp"

extern char** environ;

namespace wayfern {
namespace {

using Failure = VadedAppServerFailure;
using StreamDescriptor = boost::asio::posix::stream_descriptor;

std::vector<std::string> processEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

void makeNonBlocking(int descriptor) {
  if (descriptor < 0) return;
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
}

// Reads what the pipe holds now, up to `limit` bytes; stops at its end, or when nothing more is
// there (a grandchild may keep the write end open after the child has exited).
std::string readAvailable(int descriptor, std::size_t limit) {
  std::string bytes;
  std::array<char, 4'096> buffer{};
  while (descriptor >= 0 && bytes.size() < limit) {
    const std::size_t wanted = std::min(buffer.size(), limit - bytes.size());
    const ssize_t count = ::read(descriptor, buffer.data(), wanted);
    if (count > 0) {
      bytes.append(buffer.data(), static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return bytes;
}

enum class WaitEnd { ended, timedOut, stopped };

// Waits until the child has ended, `timeout` has passed on `clock`, or a stop is requested.
boost::asio::awaitable<WaitEnd> waitForEnd(StreamDescriptor& exitWatch, foundation::Clock& clock,
                                           std::chrono::milliseconds timeout, std::stop_token stop) {
  using namespace boost::asio::experimental::awaitable_operators;
  if (stop.stop_requested()) co_return WaitEnd::stopped;
  // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
  auto endOrStop = foundation::withTimeout(
      clock, timeout, foundation::waitUntilReadable(exitWatch) || foundation::untilStopRequested(std::move(stop)));
  auto first = co_await std::move(endOrStop);
  if (!first) co_return WaitEnd::timedOut;
  co_return first->index() == 0 ? WaitEnd::ended : WaitEnd::stopped;
}

// The answer of a child that has ended.
std::expected<std::string, Failure> answerOf(platform::ChildProcess& child) {
  const auto ended = child.waitForExit(std::chrono::milliseconds(0));
  const auto termination = ended ? *ended : std::nullopt;
  if (!termination || termination->kind != platform::ChildTermination::Kind::exited || termination->status != 0) {
    return std::unexpected(Failure::versionProbeExited(termination ? termination->status : -1));
  }
  makeNonBlocking(child.standardOutput());
  const std::string answer =
      readAvailable(child.standardOutput(), MacOSVadedAppServerVersionProbe::kLargestAnswerByteCount + 1);
  if (answer.size() > MacOSVadedAppServerVersionProbe::kLargestAnswerByteCount ||
      !foundation::text::isValidUTF8(answer)) {
    return std::unexpected(
        Failure::versionMismatch(std::string(MacOSVadedAppServerVersionProbe::kRuntimeVersion), "unreadable"));
  }
  // White space and line breaks in the Unicode sense do not count.
  const std::string_view text = foundation::text::trimmedWhiteSpace(answer);
  if (text != MacOSVadedAppServerVersionProbe::kExpectedAnswer) {
    return std::unexpected(
        Failure::versionMismatch(std::string(MacOSVadedAppServerVersionProbe::kExpectedAnswer), std::string(text)));
  }
  return std::string(MacOSVadedAppServerVersionProbe::kRuntimeVersion);
}

// From the start of the wait for the answer to the child's end.
boost::asio::awaitable<std::expected<std::string, Failure>> awaitAnswer(platform::ChildProcess& child,
                                                                       StreamDescriptor& exitWatch,
                                                                       foundation::Clock& clock,
                                                                       std::chrono::milliseconds timeout,
                                                                       std::stop_token cancellation) {
  // Each wait is made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
  auto answerWait = waitForEnd(exitWatch, clock, timeout, cancellation);
  WaitEnd end = co_await std::move(answerWait);
  if (end == WaitEnd::ended) co_return answerOf(child);
  if (end == WaitEnd::timedOut) {
    (void)child.sendSignal(SIGTERM);
    auto terminationWait = waitForEnd(exitWatch, clock, timeout, cancellation);
    end = co_await std::move(terminationWait);
  }
  // Delivered, or "no such process": either way the child is waited for once more, and a stop does
  // not cut that wait short.
  if (end != WaitEnd::ended && child.sendSignal(SIGKILL)) {
    auto killWait = waitForEnd(exitWatch, clock, timeout, {});
    end = co_await std::move(killWait);
  }
  const auto ended = child.waitForExit(std::chrono::milliseconds(0));  // reaps it
  const bool exited = ended && ended->has_value();
  if (cancellation.stop_requested()) co_return std::unexpected(Failure::operationCancelled());
  co_return std::unexpected(Failure::versionProbeTimedOut(child.processID(), exited));
}

}  // namespace

MacOSVadedAppServerVersionProbe::MacOSVadedAppServerVersionProbe()
    : MacOSVadedAppServerVersionProbe(processEnvironment()) {}

MacOSVadedAppServerVersionProbe::MacOSVadedAppServerVersionProbe(std::vector<std::string> environment)
    : environment_(std::move(environment)) {}

MacOSVadedAppServerVersionProbe MacOSVadedAppServerVersionProbe::forRuntimeHome(const std::filesystem::path& runtimeHome) {
  auto environment = processEnvironment();
  std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("VADED_HOME="); });
  environment.push_back("VADED_HOME=" + runtimeHome.string());
  return MacOSVadedAppServerVersionProbe(std::move(environment));
}

boost::asio::awaitable<std::expected<std::string, VadedAppServerFailure>> MacOSVadedAppServerVersionProbe::probe(
    platform::ExecutableFile executable, std::int32_t timeoutMilliseconds, foundation::Clock& clock,
    std::stop_token cancellation) const {
  auto spawned = platform::ChildProcess::spawn(executable, {"--version"}, environment_);
  if (!spawned) co_return std::unexpected(Failure::versionProbeLaunchFailed(spawned.error().describe()));
  platform::ChildProcess& child = *spawned;
  // The probe's child has nothing to read: it sees the end of its input at once.
  child.closeStandardInput();
  const auto executor = co_await boost::asio::this_coro::executor;
  auto exitWatch = foundation::waitableDuplicate(executor, child.pidDescriptor());
  auto standardError = foundation::waitableDuplicate(executor, child.standardError());
  if (!exitWatch || !standardError) {
    const int error = exitWatch ? standardError.error() : exitWatch.error();
    co_return std::unexpected(
        Failure::versionProbeLaunchFailed("cannot watch the version probe: " + foundation::errnoText(error)));
  }
  // Standard error is read and thrown away meanwhile, so a chatty child never blocks on a full pipe.
  const auto errorDrain = std::make_shared<StreamDescriptor>(std::move(*standardError));
  foundation::spawnTask(executor, foundation::discardUntilEnd(errorDrain), "version probe standard error drain");
  child.closeStandardError();

  const std::chrono::milliseconds timeout{std::max<std::int32_t>(timeoutMilliseconds, 0)};
  auto answerAwaited = awaitAnswer(child, *exitWatch, clock, timeout, std::move(cancellation));
  auto answer = co_await std::move(answerAwaited);
  boost::system::error_code ignored;
  errorDrain->close(ignored);  // a grandchild may still hold the pipe open
  co_return answer;
}

}  // namespace wayfern
