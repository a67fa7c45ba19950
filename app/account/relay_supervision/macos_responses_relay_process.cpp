#include "app/account/relay_supervision/macos_responses_relay_process.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <fcntl.h>
#include <unistd.h>

extern char** environ;

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <chrono>
#include <csignal>
#include <utility>

#include "app/account/relay_supervision/macos_responses_relay_bundle_verifier.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "app/account/relay_supervision/responses_relay_readiness.hpp"
#include "app/agent_runtime/process/launch/vaded_app_server_command_line.hpp"
#include "foundation/concurrency/deadline.hpp"
#include "foundation/concurrency/waitable_descriptor.hpp"
#include "foundation/text/errno_text.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "platform/broken_pipe_signal.hpp"
#include "platform/parent_process/expected_parent.hpp"

namespace wayfern {
namespace {

using Failure = VadedAppServerFailure;
using ControlFailure = ResponsesRelayControlChannelFailure;
using StreamDescriptor = boost::asio::posix::stream_descriptor;

constexpr std::string_view kVersionLine = "corvane-talvo-responses-relay 1.4.5\n";
constexpr std::size_t kVersionLineLimit = 128;
constexpr std::uint64_t kLargestSequence = std::numeric_limits<std::uint64_t>::max();
// Each of the wait for the channel and the exchange itself.
constexpr auto kControlWait = std::chrono::seconds(5);
constexpr std::size_t kControlReadBytes = 512;
constexpr std::size_t kControlAnswerBytes = 4'096;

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
  if (configuration.bundleVerifier && !configuration.blocking) {
    foundation::contractViolation("MacOSResponsesRelayProcess: a bundle verifier needs the blocking executor it runs on");
  }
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
    auto executable = co_await self->verifiedExecutable();
    if (!executable) co_return std::unexpected(std::move(executable.error()));
    const auto version = co_await self->probeVersion(*executable);
    if (!version) co_return std::unexpected(version.error());
    // Another start may have won the race during the probe.
    if (self->process_) co_return std::unexpected(Failure::responsesRelayAlreadyRunning());
    auto launched = self->launch(*executable, std::move(onUnexpectedExit));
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

boost::asio::awaitable<std::expected<platform::ExecutableFile, VadedAppServerFailure>>
MacOSResponsesRelayProcess::verifiedExecutable() const {
  if (!configuration_.bundleVerifier) co_return platform::ExecutableFile(configuration_.executablePath);
  auto proving = configuration_.blocking->run(
      [verifier = configuration_.bundleVerifier, path = configuration_.executablePath] { return verifier->verify(path); });
  auto verified = co_await std::move(proving);
  if (!verified) co_return std::unexpected(std::move(verified.error()));
  co_return platform::ExecutableFile(std::make_shared<const foundation::UniqueDescriptor>(std::move(*verified)),
                                  configuration_.executablePath);
}

boost::asio::awaitable<std::expected<void, VadedAppServerFailure>> MacOSResponsesRelayProcess::probeVersion(
    platform::ExecutableFile executable) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  auto spawned = platform::ChildProcess::spawn(executable, {"--version"}, environment);
  if (!spawned) co_return std::unexpected(Failure::responsesRelayVersionProbeFailed(spawned.error().describe()));
  Child probe(std::move(*spawned));
  probe.process.closeStandardInput();
  probe.process.closeStandardError();
  const bool ended = co_await waitForEnd(probe, configuration_.readinessTimeoutMilliseconds);
  if (!ended) {
    const std::int32_t processIdentifier = probe.process.processID();
    (void)probe.process.sendSignal(SIGTERM);
    const bool terminated = co_await waitForEnd(probe, configuration_.terminationTimeoutMilliseconds);
    if (!terminated) {
      (void)probe.process.sendSignal(SIGKILL);
      (void)co_await waitForEnd(probe, configuration_.terminationTimeoutMilliseconds);
    }
    co_return std::unexpected(Failure::responsesRelayVersionProbeTimedOut(processIdentifier));
  }
  const std::int32_t status = terminationStatus(probe.process);
  if (status != 0) co_return std::unexpected(Failure::responsesRelayVersionProbeExited(status));
  // It has ended: what it wrote is all in the pipe.
  std::string output;
  std::array<char, kVersionLineLimit + 1> area{};
  for (;;) {
    const ssize_t count = ::read(probe.process.standardOutput(), area.data(), area.size());
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      co_return std::unexpected(Failure::responsesRelayVersionProbeFailed(foundation::errnoText(errno)));
    }
    output.append(area.data(), static_cast<std::size_t>(count));
    if (output.size() > kVersionLineLimit) break;
  }
  if (output != kVersionLine) co_return std::unexpected(Failure::responsesRelayVersionMismatch());
  co_return std::expected<void, VadedAppServerFailure>();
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
MacOSResponsesRelayProcess::launch(const platform::ExecutableFile& executable, UnexpectedExitHandler onUnexpectedExit) {
  const auto home = userHomeDirectory();
  if (!home) return std::unexpected(Failure::responsesRelayLaunchFailed(home.error()));
  // Nothing of this process's environment reaches the relay; it learns which process it ends with.
  const std::vector<std::string> environment{"HOME=" + *home, "LANG=en_US.UTF-8",
                                             "PATH=/usr/bin:/bin:/usr/sbin:/sbin", platform::parentProcessEntry()};
  auto spawned = platform::ChildProcess::spawn(executable, arguments(), environment);
  if (!spawned) return std::unexpected(Failure::responsesRelayLaunchFailed(spawned.error().describe()));
  auto child = std::make_shared<Child>(std::move(*spawned));
  child->unexpectedExitHandler = std::move(onUnexpectedExit);
  process_ = child;
  controlBusy_ = false;
  wakeControlWaiters();
  controlUncertain_ = false;
  controlSequence_ = 0;
  corvaneEpoch_ = 0;
  return child;
}

std::expected<void, VadedAppServerFailure> MacOSResponsesRelayProcess::attach(const std::shared_ptr<Child>& child) {
  auto standardError = waitableDuplicate(strand(), child->process.standardError());
  if (!standardError) return std::unexpected(Failure::responsesRelayLaunchFailed(standardError.error()));
  auto watch = std::make_shared<StreamDescriptor>(std::move(*standardError));
  child->diagnostics = MacOSResponsesRelayDiagnostics::attach(child->process.standardError(), diagnosticHandler_);
  if (child->diagnostics) {
    child->diagnosticsWatch = watch;
    foundation::spawnTask(strand(), watchDiagnostics(child->diagnostics, watch, child->process.standardError()), "relay diagnostics reader");
  } else {
    // Without a reader the child must still never stall on a full pipe.
    foundation::spawnTask(strand(), foundation::discardUntilEnd(watch), "relay standard error drain");
  }

  auto pidDescriptor = waitableDuplicate(strand(), child->process.pidDescriptor());
  if (!pidDescriptor) return std::unexpected(Failure::responsesRelayLaunchFailed(pidDescriptor.error()));
  foundation::spawnTask(strand(), watchForEnd(weak_from_this(), child, std::move(*pidDescriptor)), "relay end watch");

  // The control channel writes here later; a write must never block the strand, nor a gone reader
  // raise SIGPIPE.
  platform::ignoreBrokenPipeSignal();
  const int input = child->process.standardInput();
  const int flags = ::fcntl(input, F_GETFL);
  auto waitableInput = waitableDuplicate(strand(), input);
  if (flags < 0 || ::fcntl(input, F_SETFL, flags | O_NONBLOCK) != 0 || !waitableInput) {
    return std::unexpected(Failure::responsesRelayLaunchFailed("control pipe configuration failed"));
  }
  child->input = std::move(*waitableInput);
  return {};
}

boost::asio::awaitable<std::expected<std::string, VadedAppServerFailure>> MacOSResponsesRelayProcess::awaitReadiness(
    const std::shared_ptr<Child>& child) {
  auto output = waitableDuplicate(strand(), child->process.standardOutput());
  if (!output) co_return std::unexpected(Failure::responsesRelayReadinessInvalid("stdout nonblocking configuration failed"));
  child->output = std::move(*output);
  auto line = co_await foundation::withTimeout(clock_, milliseconds(configuration_.readinessTimeoutMilliseconds),
                                               readResponsesRelayReadiness(*child->output));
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
  if (child != process_) return;
  if (child->diagnosticsWatch) child->diagnosticsWatch->cancel();
  if (child->diagnostics) child->diagnostics->finalDrain(child->process.standardError());
  process_.reset();
}

boost::asio::awaitable<void> MacOSResponsesRelayProcess::watchDiagnostics(
    std::shared_ptr<MacOSResponsesRelayDiagnostics> diagnostics, std::shared_ptr<StreamDescriptor> watch,
    int descriptor) {
  for (;;) {
    const auto [error] = co_await watch->async_wait(StreamDescriptor::wait_read,
                                                    boost::asio::as_tuple(boost::asio::use_awaitable));
    // Cancelled when the child is released, which takes the final drain itself.
    if (error || diagnostics->readabilityStep(descriptor)) co_return;
  }
}

boost::asio::awaitable<MacOSResponsesRelayProcess::ControlResult> MacOSResponsesRelayProcess::sendControlCommand(
    ResponsesRelayControlRequest request) {
  return onStrand([self = shared_from_this(), request = std::move(request)]() mutable {
    return self->exchange(std::move(request), nullptr);
  });
}

template <typename Applied>
boost::asio::awaitable<MacOSResponsesRelayProcess::ControlResult> MacOSResponsesRelayProcess::exchangeWithCurrent(
    ResponsesRelayControlRequest request, Applied onApplied) {
  const std::shared_ptr<Child> child = process_;
  if (!child) co_return std::unexpected(ControlFailure::of(ControlFailure::Case::unavailable));
  const ControlResult outcome = co_await exchange(std::move(request), child);
  if (!outcome) co_return outcome;
  // The answer came from a child that is gone by now: nothing here may follow from it.
  if (child != process_) co_return std::unexpected(ControlFailure::of(ControlFailure::Case::outcomeUnknown));
  onApplied();
  co_return outcome;
}

boost::asio::awaitable<MacOSResponsesRelayProcess::ControlValue<std::uint64_t>>
MacOSResponsesRelayProcess::prepareCorvaneCredential(std::string accessToken) {
  return onStrand([self = shared_from_this(), accessToken = std::move(accessToken)]() mutable
                  -> boost::asio::awaitable<ControlValue<std::uint64_t>> {
    if (self->corvaneEpoch_ == kLargestSequence) {
      co_return std::unexpected(ControlFailure::of(ControlFailure::Case::sequenceExhausted));
    }
    // The relay holds the token as pending: the committed epoch moves only with the commit.
    const std::uint64_t epoch = self->corvaneEpoch_ + 1;
    ResponsesRelayControlRequest request{ResponsesRelayControlAction::prepareCorvane, epoch};
    request.accessToken = std::move(accessToken);
    const ControlResult outcome = co_await self->exchangeWithCurrent(std::move(request), [] {});
    if (!outcome) co_return std::unexpected(outcome.error());
    co_return epoch;
  });
}

boost::asio::awaitable<MacOSResponsesRelayProcess::ControlResult> MacOSResponsesRelayProcess::commitCorvaneCredential(
    std::uint64_t epoch) {
  return onStrand([self = shared_from_this(), epoch]() -> boost::asio::awaitable<ControlResult> {
    // co_await-temporary: constructor
    co_return co_await self->exchangeWithCurrent({ResponsesRelayControlAction::commitCorvane, epoch},
                                                 // co_await-temporary: trivial
                                                 [&self, epoch] { self->corvaneEpoch_ = epoch; });
  });
}

boost::asio::awaitable<MacOSResponsesRelayProcess::ControlResult> MacOSResponsesRelayProcess::clearCorvaneCredential() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<ControlResult> {
    if (self->corvaneEpoch_ > kLargestSequence - 2) {
      co_return std::unexpected(ControlFailure::of(ControlFailure::Case::sequenceExhausted));
    }
    // Above a prepared rotation's epoch too, which the relay holds as pending.
    const std::uint64_t epoch = self->corvaneEpoch_ + 2;
    // co_await-temporary: constructor
    co_return co_await self->exchangeWithCurrent({ResponsesRelayControlAction::clearCorvane, epoch},
                                                 // co_await-temporary: trivial
                                                 [&self, epoch] { self->corvaneEpoch_ = epoch; });
  });
}

boost::asio::awaitable<MacOSResponsesRelayProcess::ControlValue<std::uint64_t>>
MacOSResponsesRelayProcess::beginMediaRecovery(ResponsesRelayMediaRecovery recovery) {
  return onStrand([self = shared_from_this(), recovery = std::move(recovery)]() mutable
                  -> boost::asio::awaitable<ControlValue<std::uint64_t>> {
    const std::uint64_t epoch = self->corvaneEpoch_;
    ResponsesRelayControlRequest request{ResponsesRelayControlAction::beginMediaRecovery, epoch};
    request.recovery = std::move(recovery);
    const ControlResult outcome = co_await self->exchangeWithCurrent(std::move(request), [] {});
    if (!outcome) co_return std::unexpected(outcome.error());
    co_return epoch;
  });
}

boost::asio::awaitable<MacOSResponsesRelayProcess::ControlResult> MacOSResponsesRelayProcess::exchange(
    ResponsesRelayControlRequest request, std::shared_ptr<Child> expected) {
  using Case = ControlFailure::Case;
  const auto fail = [](Case kind) { return ControlResult(std::unexpected(ControlFailure::of(kind))); };
  const std::shared_ptr<Child> child = process_;
  if (!child || !child->readinessAccepted || (expected && expected != child)) co_return fail(Case::unavailable);

  // One exchange at a time; later callers wait until the one in flight ends, then look again and take
  // the next id. The wait is woken by that end, not by a poll: on a test's virtual clock a poll would
  // sleep until the test moved time.
  const auto channelDeadline = clock_.now() + kControlWait;
  while (controlBusy_) {
    if (process_ != child) co_return fail(Case::unavailable);
    auto turn = std::make_shared<foundation::OneShot<bool>>();
    controlWaiters_.push_back(turn);
    try {
      if (!co_await foundation::withDeadline(clock_, channelDeadline, turn->wait())) co_return fail(Case::busy);
    } catch (const boost::system::system_error&) {
      co_return fail(Case::busy);
    }
  }
  if (process_ != child || hasEnded(child->process) || !child->input || !child->output) {
    co_return fail(Case::unavailable);
  }
  if (controlUncertain_) co_return fail(Case::previousOutcomeUnknown);
  if (controlSequence_ == kLargestSequence) co_return fail(Case::sequenceExhausted);

  controlBusy_ = true;
  const std::uint64_t id = ++controlSequence_;
  const std::uint64_t epoch = request.epoch;
  ControlResult outcome;
  std::size_t written = 0;
  if (auto line = encodeResponsesRelayControlCommand(request, id); !line) {
    outcome = std::unexpected(line.error());
  } else {
    ControlValue<ResponsesRelayControlAcknowledgement> acknowledgement =
        std::unexpected(ControlFailure::of(Case::outcomeUnknown));
    bool cancelled = false;
    try {
      auto timed = co_await foundation::withTimeout(clock_, kControlWait, transfer(child, *line, written));
      acknowledgement = timed ? std::move(*timed) : std::unexpected(ControlFailure::of(Case::timedOut));
    } catch (const boost::system::system_error& failure) {
      if (failure.code() != boost::asio::error::operation_aborted) throw;
      cancelled = true;
    }
    if (cancelled) {
      outcome = std::unexpected(ControlFailure::of(Case::outcomeUnknown));
    } else if (!acknowledgement) {
      outcome = std::unexpected(acknowledgement.error());
    } else if (auto refused = judgeResponsesRelayControlAcknowledgement(*acknowledgement, id, epoch)) {
      outcome = std::unexpected(std::move(*refused));
    }
  }

  const bool sameChild = process_ == child;
  if (sameChild) controlBusy_ = false;
  wakeControlWaiters();
  if (!outcome && written > 0 && outcome.error().kind != Case::rejected) {
    // Whatever happened to the command, the channel can no longer be trusted.
    if (sameChild) {
      controlUncertain_ = true;
    } else {
      outcome = std::unexpected(ControlFailure::of(Case::outcomeUnknown));
    }
  }
  co_return outcome;
}

void MacOSResponsesRelayProcess::wakeControlWaiters() {
  for (const auto& waiter : std::exchange(controlWaiters_, {})) waiter->resume(true);
}

boost::asio::awaitable<MacOSResponsesRelayProcess::ControlValue<ResponsesRelayControlAcknowledgement>>
MacOSResponsesRelayProcess::transfer(const std::shared_ptr<Child>& child, const std::string& line, std::size_t& written) {
  using Case = ControlFailure::Case;
  const auto fail = [](Case kind) {
    return ControlValue<ResponsesRelayControlAcknowledgement>(std::unexpected(ControlFailure::of(kind)));
  };
  const auto gone = [&] { return process_ != child || hasEnded(child->process); };
  while (written < line.size()) {
    if (gone()) co_return fail(written == 0 ? Case::unavailable : Case::outcomeUnknown);
    const ssize_t count = ::write(child->input->native_handle(), line.data() + written, line.size() - written);
    if (count >= 0) {
      written += static_cast<std::size_t>(count);
    } else if (errno == EAGAIN || errno == EINTR) {
      co_await child->input->async_wait(StreamDescriptor::wait_write, boost::asio::use_awaitable);
    } else {
      co_return fail(Case::pipeFailed);
    }
  }
  std::string answer;
  std::array<char, kControlReadBytes> area{};
  for (;;) {
    if (gone()) co_return fail(Case::outcomeUnknown);
    const ssize_t count = ::read(child->output->native_handle(), area.data(), area.size());
    if (count == 0) co_return fail(Case::pipeFailed);
    if (count < 0) {
      if (errno != EAGAIN && errno != EINTR) co_return fail(Case::pipeFailed);
      co_await child->output->async_wait(StreamDescriptor::wait_read, boost::asio::use_awaitable);
      continue;
    }
    answer.append(area.data(), static_cast<std::size_t>(count));
    if (answer.size() > kControlAnswerBytes) co_return fail(Case::invalidAcknowledgement);
    const auto lineFeed = answer.find('\n');
    if (lineFeed == std::string::npos) continue;
    if (lineFeed + 1 != answer.size()) co_return fail(Case::invalidAcknowledgement);
    auto acknowledgement = decodeResponsesRelayControlAcknowledgement(std::string_view(answer).substr(0, lineFeed));
    if (!acknowledgement) co_return fail(Case::outcomeUnknown);
    co_return std::move(*acknowledgement);
  }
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
