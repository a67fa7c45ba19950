#include "app/browser_integration/owned_runtime/broker/macos_owned_browser_broker_process.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <csignal>
#include <utility>

#include "app/browser_integration/broker_diagnostics/macos_browser_broker_diagnostics.hpp"
#include "app/browser_integration/owned_runtime/broker/broker_diagnostic_log.hpp"
#include "app/browser_integration/owned_runtime/broker/broker_readiness.hpp"
#include "app/browser_integration/owned_runtime/launch/macos_owned_browser_runtime_launch.hpp"
#include "app/browser_integration/owned_runtime/provider_executable/verified_provider_executable.hpp"
#include "foundation/concurrency/deadline.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/concurrency/waitable_descriptor.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "platform/child_process.hpp"
#include "platform/system_log.hpp"

namespace wayfern {

using Broker = MacOSOwnedBrowserBrokerProcess;
using Failure = MacOSOwnedBrowserBrokerFailure;
using Case = Failure::Case;
using StreamDescriptor = boost::asio::posix::stream_descriptor;

// One launch of the broker program.
struct Broker::Child {
  explicit Child(platform::ChildProcess launched) : process(std::move(launched)) {}
  platform::ChildProcess process;
  foundation::UniqueDescriptor output;  // readiness line
  foundation::UniqueDescriptor errors;  // diagnostic events
  std::shared_ptr<MacOSBrowserBrokerDiagnostics> diagnostics;
  std::shared_ptr<StreamDescriptor> diagnosticsWatch;
  bool expectedTermination = false;
  bool readinessAccepted = false;
  std::optional<foundation::Clock::TimePoint> readyAt;
};

namespace {

constexpr std::string_view kBrokerArgument = "--browser-connection-broker-v1";
constexpr std::size_t kReadinessReadBytes = 1'024;

std::unexpected<Failure> fail(Case kind) { return std::unexpected(Failure::of(kind)); }

// Whether the child has ended; it is reaped then.
bool hasEnded(platform::ChildProcess& process) {
  const auto termination = process.waitForExit(std::chrono::milliseconds(0));
  return termination && termination->has_value();
}

bool isOperationAborted(const boost::system::system_error& error) {
  return error.code() == boost::asio::error::operation_aborted;
}

}  // namespace

std::shared_ptr<Broker> Broker::create(const boost::asio::any_io_executor& executor, foundation::Clock& clock,
                                       platform::SystemLog& log, Configuration configuration) {
  return std::make_shared<Broker>(ConstructionToken{}, executor, clock, log, std::move(configuration));
}

Broker::MacOSOwnedBrowserBrokerProcess(ConstructionToken, const boost::asio::any_io_executor& executor,
                                       foundation::Clock& clock, platform::SystemLog& log, Configuration configuration)
    : Actor(executor),
      clock_(clock),
      log_(log),
      configuration_(std::move(configuration)),
      binding_{(configuration_.rootURL / "broker.sock").string(), foundation::Uuid::random().lowercaseText(),
               configuration_.runtimeGeneration.lowercaseText()},
      recoveryDelay_(configuration_.timings.firstRecoveryDelay) {}

Broker::~MacOSOwnedBrowserBrokerProcess() = default;

boost::asio::awaitable<Broker::Result<MacOSOwnedBrowserBrokerBinding>> Broker::start() {
  return onStrand([self = shared_from_this()] { return self->startOnStrand(); });
}

boost::asio::awaitable<Broker::Result<void>> Broker::pauseForShutdown() {
  return onStrand([self = shared_from_this()] { return self->pauseOnStrand(); });
}

boost::asio::awaitable<Broker::Result<void>> Broker::closeListener() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<Result<void>> {
    if (self->listener_) {
      // A foreign entry at the path is left alone, and so is the listener.
      if (auto removed = removeBrokerSocket(self->binding_.socketPath, self->listener_->socket); !removed) {
        co_return std::unexpected(removed.error());
      }
      self->listener_.reset();
    }
    co_return Result<void>();
  });
}

boost::asio::awaitable<void> Broker::stopRecovery() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<void> {
    self->stopped_ = true;
    if (self->recoveryPending_ && self->recoveryTask_) {
      self->recoveryTask_->cancel();
      (void)co_await self->recoveryTask_->join();
    }
    self->recoveryTask_.reset();
    self->recoveryPending_ = false;
  });
}

boost::asio::awaitable<void> Broker::scheduleRecovery() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<void> {
    self->scheduleRecoveryOnStrand();
    co_return;
  });
}

boost::asio::awaitable<std::optional<pid_t>> Broker::childProcessIdentifier() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::optional<pid_t>> {
    if (!self->process_) co_return std::nullopt;
    co_return self->process_->process.processID();
  });
}

Broker::Result<void> Broker::checkConfiguration() const {
  if (!configuration_.providerURL.is_absolute() || !configuration_.rootURL.is_absolute() ||
      !foundation::canAddressUnixSocket(binding_.socketPath) ||
      !foundation::isSha256Hex(configuration_.providerSHA256)) {
    return fail(Case::invalidConfiguration);
  }
  return {};
}

Broker::Result<struct stat> Broker::checkDirectory() const {
  struct stat status {};
  if (::lstat(configuration_.rootURL.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      (status.st_mode & 0777) != 0700 || status.st_uid != ::geteuid()) {
    return fail(Case::directoryInvalid);
  }
  if (directoryIdentity_ && *directoryIdentity_ != FileIdentity::of(status)) return fail(Case::directoryInvalid);
  return status;
}

Broker::Result<int> Broker::prepareListener(const struct stat& directory) {
  if (listener_) {
    if (!isBrokerSocket(binding_.socketPath, listener_->socket)) return fail(Case::socketIdentityChanged);
    return listener_->descriptor.get();
  }
  auto created = createBrokerListener(binding_.socketPath);
  if (!created) return std::unexpected(created.error());
  listener_ = std::move(*created);
  directoryIdentity_ = FileIdentity::of(directory);
  return listener_->descriptor.get();
}

std::vector<std::string> Broker::childEnvironment() const {
  std::vector<std::string> environment{
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET=" + binding_.socketPath,
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE=" + binding_.nonce,
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION=" + binding_.generation,
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_PARENT_PID=" + std::to_string(::getpid()),
      "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_LISTENER_FD=0",
      "HOME=" + configuration_.userHome,
      "LANG=en_US.UTF-8",
      "PATH=/usr/bin:/bin:/usr/sbin:/sbin",
  };
  for (const auto& name : kOwnedBrowserSessionVariables) {
    if (auto value = configuration_.environment.value(name)) environment.push_back(name + "=" + *value);
  }
  return environment;
}

Broker::Result<std::shared_ptr<Broker::Child>> Broker::launch(int listener,
                                                              const platform::ExecutableFile& executable) {
  std::array<int, 2> output{-1, -1};
  std::array<int, 2> errors{-1, -1};
  if (::pipe2(output.data(), O_CLOEXEC) != 0) return std::unexpected(Failure::launchFailed(errno));
  foundation::UniqueDescriptor outputRead(output[0]), outputWrite(output[1]);
  if (::pipe2(errors.data(), O_CLOEXEC) != 0) return std::unexpected(Failure::launchFailed(errno));
  foundation::UniqueDescriptor errorsRead(errors[0]), errorsWrite(errors[1]);

  auto spawned = platform::ChildProcess::spawn(executable, {std::string(kBrokerArgument)}, childEnvironment(),
                                               platform::ChildStandardStreams{listener, output[1], errors[1]});
  if (!spawned) return std::unexpected(Failure::launchFailed(spawned.error().errorNumber));
  // Only the child holds the write ends now, so its end is seen as the end of both pipes.
  outputWrite.close();
  errorsWrite.close();

  auto child = std::make_shared<Child>(std::move(*spawned));
  child->output = std::move(outputRead);
  child->errors = std::move(errorsRead);
  process_ = child;

  // The reader must never block the strand, and a drain reads what is there, not to an end that a
  // grandchild holding the pipe would put off.
  const int errorFlags = ::fcntl(child->errors.get(), F_GETFL);
  if (errorFlags >= 0) (void)::fcntl(child->errors.get(), F_SETFL, errorFlags | O_NONBLOCK);
  const std::string generation = binding_.generation;
  child->diagnostics =
      std::make_shared<MacOSBrowserBrokerDiagnostics>([&log = log_, generation](std::string_view text, bool alert) {
        logBrokerDiagnosticEvent(text, alert, generation, log);
      });
  if (auto watch = foundation::waitableDuplicate(strand(), child->errors.get())) {
    child->diagnosticsWatch = std::make_shared<StreamDescriptor>(std::move(*watch));
    foundation::spawnTask(
        strand(),
        // Reads through its own duplicate: the child's descriptor may be closed by the time it wakes.
        [diagnostics = child->diagnostics, watch = child->diagnosticsWatch]() -> boost::asio::awaitable<void> {
          while (!diagnostics->finished()) {
            const auto [error] = co_await watch->async_wait(StreamDescriptor::wait_read,
                                                            boost::asio::as_tuple(boost::asio::use_awaitable));
            // Cancelled when the child is released, which drains what is left itself.
            if (error) co_return;
            diagnostics->readAvailable(watch->native_handle());
          }
        },
        "broker diagnostics reader");
  }
  // Duplicated now: the child may be released before the watch first runs.
  if (auto pidDescriptor = foundation::waitableDuplicate(strand(), child->process.pidDescriptor())) {
    foundation::spawnTask(strand(), watchForEnd(weak_from_this(), child, std::move(*pidDescriptor)),
                          "broker end watch");
  }
  return child;
}

boost::asio::awaitable<Broker::Result<MacOSOwnedBrowserBrokerBinding>> Broker::startOnStrand() {
  if (process_ || stopped_) co_return fail(Case::alreadyStarted);
  if (auto checked = checkConfiguration(); !checked) co_return std::unexpected(checked.error());
  const auto directory = checkDirectory();
  if (!directory) co_return std::unexpected(directory.error());
  auto executable = openVerifiedProviderExecutable(configuration_.providerURL, configuration_.providerSHA256);
  if (!executable) co_return fail(Case::artifactInvalid);
  const auto listener = prepareListener(*directory);
  if (!listener) co_return std::unexpected(listener.error());
  auto launched = launch(*listener, *executable);
  if (!launched) co_return std::unexpected(launched.error());
  const std::shared_ptr<Child> child = *launched;

  Result<void> readiness = fail(Case::cancelled);
  bool cancelled = false;
  try {
    readiness = co_await awaitReadiness(child);
  } catch (const boost::system::system_error& error) {
    if (!isOperationAborted(error)) throw;
    cancelled = true;
  }
  // The child must still be ended, with waits of its own.
  if (cancelled) co_await boost::asio::this_coro::reset_cancellation_state();
  if (readiness && child == process_ && !hasEnded(child->process) && !stopped_) {
    child->readinessAccepted = true;
    child->readyAt = clock_.now();
    co_return binding_;
  }
  const Failure failure = readiness ? Failure::of(Case::readinessInvalid) : readiness.error();
  auto paused = co_await pauseOnStrand();
  if (!paused) co_return std::unexpected(paused.error());
  co_return std::unexpected(failure);
}

boost::asio::awaitable<Broker::Result<void>> Broker::awaitReadiness(std::shared_ptr<Child> child) {
  const int output = child->output.get();
  const int flags = ::fcntl(output, F_GETFL);
  if (flags < 0 || ::fcntl(output, F_SETFL, flags | O_NONBLOCK) != 0) co_return fail(Case::readinessInvalid);
  const auto deadline = clock_.now() + configuration_.timings.readiness;
  BrokerReadinessLine line;
  std::array<char, kReadinessReadBytes> area{};
  for (;;) {
    if (clock_.now() >= deadline) co_return fail(Case::readinessTimedOut);
    if (stopped_ || child != process_ || hasEnded(child->process)) co_return fail(Case::readinessInvalid);
    const ssize_t count = ::read(output, area.data(), area.size());
    if (count == 0) co_return fail(Case::readinessInvalid);
    if (count < 0 && errno != EAGAIN && errno != EINTR) co_return fail(Case::readinessInvalid);
    if (count > 0) {
      const auto progress = line.append(std::span<const char>(area.data(), static_cast<std::size_t>(count)));
      if (progress == BrokerReadinessLine::Progress::invalid) co_return fail(Case::readinessInvalid);
      if (progress == BrokerReadinessLine::Progress::complete) break;
    }
    // Polls: a line in several small writes is taken piece by piece; a cancellation ends the wait.
    co_await clock_.sleepFor(configuration_.timings.readinessPoll);
  }
  if (!isBrokerReadiness(line.text(), binding_.generation)) co_return fail(Case::readinessInvalid);
  struct stat socket {};
  if (::lstat(binding_.socketPath.c_str(), &socket) != 0 || !S_ISSOCK(socket.st_mode) ||
      (socket.st_mode & 07777) != 0600 || socket.st_uid != ::geteuid()) {
    co_return fail(Case::readinessInvalid);
  }
  if (!listener_ || FileIdentity::of(socket) != listener_->socket) co_return fail(Case::socketIdentityChanged);
  co_return Result<void>();
}

boost::asio::awaitable<Broker::Result<void>> Broker::pauseOnStrand() {
  const std::shared_ptr<Child> child = process_;
  if (!child) co_return Result<void>();
  child->expectedTermination = true;
  bool ended = hasEnded(child->process);
  if (!ended) {
    (void)child->process.sendSignal(SIGTERM);
    ended = co_await waitForEnd(child, configuration_.timings.termination);
  }
  if (!ended) {
    (void)child->process.sendSignal(SIGKILL);
    ended = co_await waitForEnd(child, configuration_.timings.kill);
  }
  // The child, its pipes and its reader stay as they are: a later pause tries again.
  if (!ended) co_return fail(Case::terminationFailed);
  release(child);
  co_return Result<void>();
}

boost::asio::awaitable<bool> Broker::waitForEnd(std::shared_ptr<Child> child, std::chrono::milliseconds timeout) {
  if (hasEnded(child->process)) co_return true;
  if (auto pidDescriptor = foundation::waitableDuplicate(strand(), child->process.pidDescriptor())) {
    (void)co_await foundation::withTimeout(clock_, timeout, foundation::waitUntilReadable(*pidDescriptor));
  } else {
    co_await clock_.sleepFor(timeout);
  }
  co_return hasEnded(child->process);
}

void Broker::release(const std::shared_ptr<Child>& child) {
  requireOwnStrand();
  if (child != process_) return;
  if (child->diagnosticsWatch) child->diagnosticsWatch->cancel();
  child->diagnostics->drain(child->errors.get());
  process_.reset();
}

void Broker::handleTermination(const std::shared_ptr<Child>& child) {
  requireOwnStrand();
  if (child != process_ || !child->readinessAccepted || child->expectedTermination || stopped_) return;
  if (child->readyAt && clock_.now() - *child->readyAt >= configuration_.timings.stableLifetime) {
    recoveryDelay_ = configuration_.timings.firstRecoveryDelay;
  }
  const auto termination = child->process.waitForExit(std::chrono::milliseconds(0));
  const std::int32_t status = termination && *termination ? (*termination)->status : -1;
  if (configuration_.onUnexpectedExit) configuration_.onUnexpectedExit(Failure::exited(status));
  // The exited child stays current until the recovery's pause releases it.
  scheduleRecoveryOnStrand();
}

void Broker::scheduleRecoveryOnStrand() {
  requireOwnStrand();
  if (stopped_ || recoveryPending_) return;
  recoveryPending_ = true;
  recoveryTask_.emplace(strand(), runRecovery(weak_from_this()));
}

void Broker::logRecoveryFailure(const Failure& failure) {
  writeBrokerLogLine(log_, BrokerLogLevel::error, "browser.brokerRecoveryFailed reason=" + failure.text());
}

boost::asio::awaitable<void> Broker::runRecovery(std::weak_ptr<Broker> weak) {
  // Sleeps hold the broker weakly; each step takes it for as long as the step lasts.
  for (;;) {
    foundation::Clock* clock = nullptr;
    foundation::Clock::Duration delay{};
    {
      const auto self = weak.lock();
      if (!self) co_return;
      if (self->stopped_) {
        self->recoveryPending_ = false;
        co_return;
      }
      clock = &self->clock_;
      delay = self->recoveryDelay_;
    }
    co_await clock->sleepFor(delay);

    const auto self = weak.lock();
    if (!self) co_return;
    // Each way out from here on ends the loop as no longer pending.
    const auto end = [&self] { self->recoveryPending_ = false; };
    if (self->stopped_) {
      end();
      co_return;
    }
    self->recoveryDelay_ = std::min<foundation::Clock::Duration>(2 * self->recoveryDelay_,
                                                                 self->configuration_.timings.longestRecoveryDelay);
    const auto paused = co_await self->pauseOnStrand();
    if (self->stopped_) {
      end();
      co_return;
    }
    if (!paused) {
      self->logRecoveryFailure(paused.error());
      continue;
    }
    const auto started = co_await self->startOnStrand();
    if (self->stopped_) {
      end();
      co_return;
    }
    if (!started) {
      self->logRecoveryFailure(started.error());
      continue;
    }
    if (self->process_ && !hasEnded(self->process_->process)) {
      writeBrokerLogLine(self->log_, BrokerLogLevel::standard,
                         "browser.brokerRecovered generation=" + self->binding_.generation);
      end();
      co_return;
    }
    self->logRecoveryFailure(Failure::of(Case::readinessInvalid));
  }
}

boost::asio::awaitable<void> Broker::watchForEnd(std::weak_ptr<Broker> broker, std::weak_ptr<Child> child,
                                                 StreamDescriptor pidDescriptor) {
  const auto [error] =
      co_await pidDescriptor.async_wait(StreamDescriptor::wait_read, boost::asio::as_tuple(boost::asio::use_awaitable));
  if (error) co_return;
  const auto owner = broker.lock();
  const auto ended = child.lock();
  if (owner && ended) owner->handleTermination(ended);
}

}  // namespace wayfern
