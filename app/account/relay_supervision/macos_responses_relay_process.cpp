#include "app/account/relay_supervision/macos_responses_relay_process.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <csignal>

#include "app/account/relay_supervision/responses_relay_readiness.hpp"
#include "app/agent_runtime/process/launch/vaded_app_server_command_line.hpp"
#include "foundation/concurrency/deadline.hpp"
#include "foundation/concurrency/waitable_descriptor.hpp"
#include "foundation/text/errno_text.hpp"
#include "platform/broken_pipe_signal.hpp"

namespace wayfern {
namespace {

using Failure = VadedAppServerFailure;
using StreamDescriptor = boost::asio::posix::stream_descriptor;

std::chrono::milliseconds milliseconds(std::int32_t count) { return std::chrono::milliseconds(std::max(count, 0)); }

// A close-on-exec duplicate of `descriptor` that the io_context can wait on; the original stays with
// its owner. The reason text when it cannot be made.
std::expected<StreamDescriptor, std::string> waitableDuplicate(const boost::asio::any_io_executor& executor,
                                                               int descriptor) {
  auto duplicate = foundation::waitableDuplicate(executor, descriptor);
  if (!duplicate) return std::unexpected(foundation::errnoText(duplicate.error()));
  return std::move(*duplicate);
}

// Whether the child has ended; it is reaped then.
bool hasEnded(platform::ChildProcess& process) {
  const auto termination = process.waitForExit(std::chrono::milliseconds(0));
  return termination && termination->has_value();
}

// The exit code, or the number of the signal that ended it; -1 while it runs or when it cannot be told.
std::int32_t terminationStatus(platform::ChildProcess& process) {
  const auto termination = process.waitForExit(std::chrono::milliseconds(0));
  return termination && *termination ? (*termination)->status : -1;
}

}  // namespace

std::shared_ptr<MacOSResponsesRelayProcess> MacOSResponsesRelayProcess::create(
    const boost::asio::any_io_executor& executor, foundation::Clock& clock,
    MacOSResponsesRelayProcessConfiguration configuration, std::optional<std::filesystem::path> recoveryMediaDirectory,
    DiagnosticHandler diagnosticHandler) {
  return std::make_shared<MacOSResponsesRelayProcess>(ConstructionToken{}, executor, clock, std::move(configuration),
                                                      std::move(recoveryMediaDirectory), std::move(diagnosticHandler));
}

MacOSResponsesRelayProcess::MacOSResponsesRelayProcess(ConstructionToken, const boost::asio::any_io_executor& executor,
                                                       foundation::Clock& clock,
                                                       MacOSResponsesRelayProcessConfiguration configuration,
                                                       std::optional<std::filesystem::path> recoveryMediaDirectory,
                                                       DiagnosticHandler diagnosticHandler)
    : Actor(executor),
      clock_(clock),
      configuration_(std::move(configuration)),
      recoveryMediaDirectory_(std::move(recoveryMediaDirectory)),
      diagnosticHandler_(std::move(diagnosticHandler)) {}

boost::asio::awaitable<std::expected<std::string, VadedAppServerFailure>> MacOSResponsesRelayProcess::start(
    UnexpectedExitHandler onUnexpectedExit) {
  return onStrand([self = shared_from_this(), onUnexpectedExit = std::move(onUnexpectedExit)]() mutable
                  -> boost::asio::awaitable<std::expected<std::string, Failure>> {
    if (self->process_) co_return std::unexpected(Failure::responsesRelayAlreadyRunning());
    auto launched = self->launch(std::move(onUnexpectedExit));
    if (!launched) co_return std::unexpected(launched.error());
    const std::shared_ptr<Child> child = *launched;

    std::expected<std::string, Failure> outcome = std::unexpected(Failure::operationCancelled());
    bool cancelled = false;
    try {
      if (const auto attached = self->attach(child); !attached) {
        outcome = std::unexpected(attached.error());
      } else {
        outcome = co_await self->awaitReadiness(child);
      }
    } catch (const boost::system::system_error& failure) {
      if (failure.code() != boost::asio::error::operation_aborted) throw;
      cancelled = true;
    }
    // The child must still be stopped, with waits of its own.
    if (cancelled) co_await boost::asio::this_coro::reset_cancellation_state();

    if (outcome && child == self->process_ && !hasEnded(child->process)) {
      child->readinessAccepted = true;
      co_return outcome;
    }
    if (outcome) outcome = std::unexpected(Failure::responsesRelayExited(terminationStatus(child->process)));
    (void)co_await self->stop(child);
    co_return outcome;
  });
}

boost::asio::awaitable<bool> MacOSResponsesRelayProcess::terminateChild() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<bool> {
    if (!self->process_) co_return true;
    co_return co_await self->stop(self->process_);
  });
}

boost::asio::awaitable<std::optional<std::int32_t>> MacOSResponsesRelayProcess::childProcessIdentifier() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::optional<std::int32_t>> {
    if (!self->process_) co_return std::nullopt;
    co_return self->process_->process.processID();
  });
}

std::vector<std::string> MacOSResponsesRelayProcess::arguments() const {
  std::vector<std::string> arguments{"--upstream-base-url", configuration_.upstreamBaseURL, "--service-name",
                                     configuration_.serviceName};
  if (recoveryMediaDirectory_) {
    arguments.push_back("--recovery-media-dir");
    arguments.push_back(recoveryMediaDirectory_->string());
  }
  return arguments;
}

std::expected<std::shared_ptr<MacOSResponsesRelayProcess::Child>, VadedAppServerFailure>
MacOSResponsesRelayProcess::launch(UnexpectedExitHandler onUnexpectedExit) {
  const auto home = userHomeDirectory();
  if (!home) return std::unexpected(Failure::responsesRelayLaunchFailed(home.error()));
  // Nothing of this process's environment reaches the relay.
  const std::vector<std::string> environment{"HOME=" + *home, "LANG=en_US.UTF-8",
                                             "PATH=/usr/bin:/bin:/usr/sbin:/sbin"};
  auto spawned = platform::ChildProcess::spawn(configuration_.executablePath, arguments(), environment);
  if (!spawned) return std::unexpected(Failure::responsesRelayLaunchFailed(spawned.error().describe()));
  auto child = std::make_shared<Child>(std::move(*spawned));
  child->unexpectedExitHandler = std::move(onUnexpectedExit);
  process_ = child;
  return child;
}

std::expected<void, VadedAppServerFailure> MacOSResponsesRelayProcess::attach(const std::shared_ptr<Child>& child) {
  auto standardError = waitableDuplicate(strand(), child->process.standardError());
  if (!standardError) return std::unexpected(Failure::responsesRelayLaunchFailed(standardError.error()));
  child->process.closeStandardError();
  // Reads and drops what the child writes to standard error until it closes it.
  boost::asio::co_spawn(strand(),
                        foundation::discardUntilEnd(std::make_shared<StreamDescriptor>(std::move(*standardError))),
                        boost::asio::detached);

  auto pidDescriptor = waitableDuplicate(strand(), child->process.pidDescriptor());
  if (!pidDescriptor) return std::unexpected(Failure::responsesRelayLaunchFailed(pidDescriptor.error()));
  boost::asio::co_spawn(strand(), watchForEnd(weak_from_this(), child, std::move(*pidDescriptor)),
                        boost::asio::detached);

  // The control channel writes here later; a write must never block the strand, nor a gone reader
  // raise SIGPIPE.
  platform::ignoreBrokenPipeSignal();
  const int input = child->process.standardInput();
  const int flags = ::fcntl(input, F_GETFL);
  if (flags < 0 || ::fcntl(input, F_SETFL, flags | O_NONBLOCK) != 0) {
    return std::unexpected(Failure::responsesRelayLaunchFailed("control pipe configuration failed"));
  }
  return {};
}

boost::asio::awaitable<std::expected<std::string, VadedAppServerFailure>> MacOSResponsesRelayProcess::awaitReadiness(
    const std::shared_ptr<Child>& child) {
  auto output = waitableDuplicate(strand(), child->process.standardOutput());
  if (!output) co_return std::unexpected(Failure::responsesRelayReadinessInvalid("stdout nonblocking configuration failed"));
  auto line = co_await foundation::withTimeout(clock_, milliseconds(configuration_.readinessTimeoutMilliseconds),
                                               readResponsesRelayReadiness(*output));
  if (!line) co_return std::unexpected(Failure::responsesRelayReadinessTimedOut());
  if (!*line && line->error().kind() == Failure::Case::responsesRelayExited) {
    // A closed output almost always means the child is ending: its status says more than -1.
    (void)co_await waitForEnd(*child, configuration_.terminationTimeoutMilliseconds);
    co_return std::unexpected(Failure::responsesRelayExited(terminationStatus(child->process)));
  }
  co_return std::move(*line);
}

// Awaits only in plain statements: g++ 12 builds a coroutine that never resumes properly from a
// `co_await` inside an `if` condition.
boost::asio::awaitable<bool> MacOSResponsesRelayProcess::stop(std::shared_ptr<Child> child) {
  bool ended = hasEnded(child->process);
  if (child == process_) {
    child->expectedTermination = true;
    if (!ended) {
      (void)child->process.sendSignal(SIGTERM);
      ended = co_await waitForEnd(*child, configuration_.terminationTimeoutMilliseconds);
    }
    // A child released meanwhile ended on its own. "No such process" counts as a delivery: waiting
    // settles it. Any other failure of SIGKILL leaves the child registered.
    if (!ended && child == process_ && child->process.sendSignal(SIGKILL)) {
      ended = co_await waitForEnd(*child, configuration_.terminationTimeoutMilliseconds);
    }
    if (ended) release(child);
  }
  co_return ended;
}

boost::asio::awaitable<bool> MacOSResponsesRelayProcess::waitForEnd(Child& child, std::int32_t timeoutMilliseconds) {
  if (hasEnded(child.process)) co_return true;
  const auto timeout = milliseconds(timeoutMilliseconds);
  if (auto pidDescriptor = waitableDuplicate(strand(), child.process.pidDescriptor())) {
    (void)co_await foundation::withTimeout(clock_, timeout, foundation::waitUntilReadable(*pidDescriptor));
  } else {
    co_await clock_.sleepFor(timeout);
  }
  co_return hasEnded(child.process);
}

void MacOSResponsesRelayProcess::handleTermination(const std::shared_ptr<Child>& child) {
  if (child != process_) return;
  const bool unexpected = !child->expectedTermination && child->readinessAccepted;
  const UnexpectedExitHandler handler = std::move(child->unexpectedExitHandler);
  const std::int32_t status = terminationStatus(child->process);
  release(child);
  if (unexpected && handler) handler(status);
}

void MacOSResponsesRelayProcess::release(const std::shared_ptr<Child>& child) {
  if (child == process_) process_.reset();
}

boost::asio::awaitable<void> MacOSResponsesRelayProcess::watchForEnd(std::weak_ptr<MacOSResponsesRelayProcess> supervisor,
                                                                     std::weak_ptr<Child> child,
                                                                     StreamDescriptor pidDescriptor) {
  const auto [error] =
      co_await pidDescriptor.async_wait(StreamDescriptor::wait_read, boost::asio::as_tuple(boost::asio::use_awaitable));
  if (error) co_return;
  const auto owner = supervisor.lock();
  const auto ended = child.lock();
  if (owner && ended) owner->handleTermination(ended);
}

}  // namespace wayfern
