#include "app/windows/observation_controller/window_observation_controller.hpp"

#include <exception>
#include <unordered_set>
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include "app/windows/observation_controller/controller_step_cancellation.hpp"

namespace wayfern {

namespace {

using Requirement = WindowObservationSourceRequirement;
using ControllerEvent = WindowObservationControllerEvent;
using ControllerFailure = WindowObservationControllerFailure;
using SupplementaryFailure = WindowObservationSupplementarySourceFailure;

bool isAbort(const boost::system::system_error& error) { return error.code() == boost::asio::error::operation_aborted; }

}  // namespace

WindowObservationEventStream::WindowObservationEventStream(
    std::shared_ptr<WindowObservationControllerEventMailbox> mailbox,
    std::weak_ptr<WindowObservationController> controller, boost::asio::any_io_executor executor)
    : mailbox_(std::move(mailbox)), controller_(std::move(controller)), executor_(std::move(executor)) {}

WindowObservationEventStream::WindowObservationEventStream(WindowObservationEventStream&& other) noexcept
    : mailbox_(std::move(other.mailbox_)),
      controller_(std::move(other.controller_)),
      executor_(std::move(other.executor_)),
      ended_(other.ended_) {}

WindowObservationEventStream::~WindowObservationEventStream() {
  if (mailbox_ && !ended_) requestStop();
}

void WindowObservationEventStream::requestStop() {
  boost::asio::post(executor_, [controller = controller_] {
    if (auto running = controller.lock()) running->stop();
  });
}

boost::asio::awaitable<std::optional<ControllerEvent>> WindowObservationEventStream::next() {
  if (!mailbox_ || ended_) co_return std::nullopt;
  try {
    auto event = co_await mailbox_->next();
    if (!event) ended_ = true;
    co_return event;
  } catch (const boost::system::system_error& error) {
    // The consumer cancelled its iteration: it wants no more events.
    if (isAbort(error)) requestStop();
    throw;
  }
}

std::shared_ptr<WindowObservationController> WindowObservationController::make(
    boost::asio::any_io_executor mainExecutor, foundation::Clock& clock, WindowObservationID observationID,
    WindowIdentity identity, std::vector<WindowObservationSourceConfiguration> observationSources,
    std::shared_ptr<ApplicationActivationSource> activationSource) {
  return std::shared_ptr<WindowObservationController>(
      new WindowObservationController(std::move(mainExecutor), clock, observationID, identity,
                                      std::move(observationSources), std::move(activationSource)));
}

WindowObservationController::WindowObservationController(
    boost::asio::any_io_executor mainExecutor, foundation::Clock& clock, WindowObservationID observationID,
    WindowIdentity identity, std::vector<WindowObservationSourceConfiguration> observationSources,
    std::shared_ptr<ApplicationActivationSource> activationSource)
    : executor_(std::move(mainExecutor)),
      clock_(clock),
      observationID_(observationID),
      identity_(identity),
      observationSources_(std::move(observationSources)),
      activationSource_(std::move(activationSource)),
      snapshot_(WindowSnapshot::initial(observationID, identity)) {}

std::expected<void, ControllerFailure> WindowObservationController::checkConfigurations() const {
  if (state_ != State::idle) return std::unexpected(ControllerFailure::alreadyStarted{identity_});
  if (observationSources_.empty()) return std::unexpected(ControllerFailure::observationSourcesMissing{});
  std::unordered_set<int> seen;
  bool anyRequired = false;
  for (const auto& configuration : observationSources_) {
    const WindowEvidenceSource source = configuration.source->evidenceSource();
    if (!seen.insert(static_cast<int>(source)).second) {
      return std::unexpected(ControllerFailure::duplicateObservationSource{source});
    }
    anyRequired = anyRequired || configuration.requirement == Requirement::required;
  }
  if (!anyRequired) return std::unexpected(ControllerFailure::requiredObservationSourceMissing{});
  return {};
}

boost::asio::awaitable<std::expected<WindowObservationEventStream, ControllerFailure>>
WindowObservationController::start() {
  auto self = shared_from_this();  // the controller outlives its own start
  if (auto checked = checkConfigurations(); !checked) co_return std::unexpected(std::move(checked).error());
  eventMailbox_ = std::make_shared<WindowObservationControllerEventMailbox>();
  state_ = State::running;
  WindowObservationEventStream stream(eventMailbox_, weak_from_this(), executor_);
  deliver(ControllerEvent::snapshot{snapshot_});

  std::expected<void, ControllerFailure> started;
  try {
    started = co_await startSources();
  } catch (const boost::system::system_error& error) {
    started = std::unexpected(isAbort(error) ? ControllerFailure(ControllerFailure::startupCancelled{})
                                             : ControllerFailure(ControllerFailure::startupContractViolation{}));
  } catch (const std::exception&) {
    started = std::unexpected(ControllerFailure::startupContractViolation{});
  }
  if (!started) {
    // Stopped meanwhile: the failure is dropped and the stream ends at once.
    if (state_ != State::running) co_return stream;
    terminate();
    co_return std::unexpected(std::move(started).error());
  }
  co_return stream;
}

boost::asio::awaitable<std::expected<void, ControllerFailure>> WindowObservationController::startSources() {
  auto activation = co_await startActivationSource();
  if (!activation) co_return std::unexpected(std::move(activation).error());
  if (*activation) co_return std::expected<void, ControllerFailure>();
  for (const auto& configuration : observationSources_) {
    if (configuration.requirement != Requirement::required) continue;
    auto outcome = co_await startObservationSource(configuration);
    if (!outcome) co_return std::unexpected(std::move(outcome).error());
    switch (*outcome) {
      case SourceStartOutcome::started:
        break;
      case SourceStartOutcome::controllerNotRunning:
        co_return std::expected<void, ControllerFailure>();
      case SourceStartOutcome::supplementaryFailureReported:
        co_return std::unexpected(
            ControllerFailure::requiredSourceReportedSupplementaryUnavailable{configuration.source->evidenceSource()});
    }
  }
  co_return startSupplementarySources(CONTROLLER_STEP_CANCELLED());
}

boost::asio::awaitable<std::expected<bool, ControllerFailure>> WindowObservationController::startActivationSource() {
  if (state_ != State::running) co_return true;
  if (CONTROLLER_STEP_CANCELLED()) co_return std::unexpected(ControllerFailure::startupCancelled{});
  std::optional<std::expected<ObservationStream<ApplicationActivationEvent>, ApplicationActivationFailure>> observed;
  try {
    observed = co_await activationSource_->observeActivations();
  } catch (const boost::system::system_error& error) {
    if (!isAbort(error)) throw;
  }
  if (!observed || !*observed) {
    if (state_ != State::running) co_return true;
    if (!observed || CONTROLLER_STEP_CANCELLED()) co_return std::unexpected(ControllerFailure::startupCancelled{});
    co_return std::unexpected(ControllerFailure::applicationActivationStart{observed->error()});
  }
  if (state_ != State::running) co_return true;
  if (CONTROLLER_STEP_CANCELLED()) co_return std::unexpected(ControllerFailure::startupCancelled{});
  tasks_.push_back(spawn(runActivationEvents(weak_from_this(), std::move(**observed))));
  co_return false;
}

boost::asio::awaitable<std::expected<WindowObservationController::SourceStartOutcome, ControllerFailure>>
WindowObservationController::startObservationSource(WindowObservationSourceConfiguration configuration) {
  auto self = shared_from_this();
  if (state_ != State::running) co_return SourceStartOutcome::controllerNotRunning;
  if (CONTROLLER_STEP_CANCELLED()) co_return std::unexpected(ControllerFailure::startupCancelled{});
  const WindowEvidenceSource source = configuration.source->evidenceSource();
  std::optional<std::expected<ObservationStream<WindowObservationEvent>, WindowObservationSourceError>> observed;
  try {
    observed = co_await configuration.source->observe(identity_);
  } catch (const boost::system::system_error& error) {
    if (!isAbort(error)) throw;
  }
  if (!observed || !*observed) {
    if (state_ != State::running) co_return SourceStartOutcome::controllerNotRunning;
    if (!observed || CONTROLLER_STEP_CANCELLED()) co_return std::unexpected(ControllerFailure::startupCancelled{});
    if (configuration.requirement == Requirement::supplementary) {
      reportSupplementarySourceFailure(source, SupplementaryFailure::observationStartup{observed->error()});
      co_return SourceStartOutcome::supplementaryFailureReported;
    }
    co_return std::unexpected(ControllerFailure::observationStart{source, observed->error()});
  }
  recoverableSupplementarySources_.erase(source);
  if (state_ != State::running) co_return SourceStartOutcome::controllerNotRunning;
  if (CONTROLLER_STEP_CANCELLED()) co_return std::unexpected(ControllerFailure::startupCancelled{});
  // Replacing a source's task cancels the one it had.
  observationTasks_.insert_or_assign(
      source, spawn(runSourceEvents(weak_from_this(), std::move(**observed), source, configuration.requirement)));
  co_return SourceStartOutcome::started;
}

std::expected<void, ControllerFailure> WindowObservationController::startSupplementarySources(bool startCancelled) {
  for (const auto& configuration : observationSources_) {
    if (configuration.requirement != Requirement::supplementary) continue;
    if (state_ != State::running) continue;
    if (startCancelled) return std::unexpected(ControllerFailure::startupCancelled{});
    tasks_.push_back(spawn(runSupplementaryStart(weak_from_this(), configuration)));
  }
  return {};
}

foundation::OwnedTask<void> WindowObservationController::spawn(boost::asio::awaitable<void> body) {
  return foundation::OwnedTask<void>(executor_, std::move(body));
}

boost::asio::awaitable<void> WindowObservationController::runSourceEvents(
    WeakController weak, ObservationStream<WindowObservationEvent> stream, WindowEvidenceSource source,
    WindowObservationSourceRequirement requirement) {
  for (;;) {
    std::optional<WindowObservationEvent> event = co_await stream->next();
    auto controller = weak.lock();
    if (CONTROLLER_STEP_CANCELLED() || !controller || controller->state_ != State::running) co_return;
    if (!event) {
      const WindowObservationStream ended = WindowObservationStream::observation{source};
      if (requirement == Requirement::required) {
        controller->terminateWithFinalEvent(ControllerEvent::failed{ControllerFailure::streamEndedUnexpectedly{ended}});
      } else {
        controller->reportSupplementarySourceFailure(source, SupplementaryFailure::streamEndedUnexpectedly{ended});
      }
      co_return;
    }
    if (auto* failed = std::get_if<WindowObservationEvent::sourceFailed>(&event->value)) {
      if (requirement == Requirement::required) {
        controller->terminateWithFinalEvent(
            ControllerEvent::failed{ControllerFailure::observation{source, failed->error}});
      } else {
        controller->reportSupplementarySourceFailure(source, SupplementaryFailure::observationRuntime{failed->error});
      }
      co_return;  // nothing more of that stream is read
    }
    controller->handleObservationEvent(std::move(*event), source);
  }
}

boost::asio::awaitable<void> WindowObservationController::runActivationEvents(
    WeakController weak, ObservationStream<ApplicationActivationEvent> stream) {
  for (;;) {
    std::optional<ApplicationActivationEvent> event = co_await stream->next();
    auto controller = weak.lock();
    if (CONTROLLER_STEP_CANCELLED() || !controller || controller->state_ != State::running) co_return;
    if (!event) {
      controller->terminateWithFinalEvent(ControllerEvent::failed{
          ControllerFailure::streamEndedUnexpectedly{WindowObservationStream::applicationActivation{}}});
      co_return;
    }
    if (auto* activated = std::get_if<ApplicationActivationEvent::activated>(&event->value)) {
      controller->scheduleSupplementaryRecovery();
      // Every application's activation, not only the window owner's.
      controller->deliver(ControllerEvent::applicationActivated{activated->processID, activated->evidence});
    } else if (auto* terminated = std::get_if<ApplicationActivationEvent::terminated>(&event->value)) {
      if (terminated->processID == controller->identity_.processID) {
        controller->finishLifecycle(WindowLifecycle::processTerminated, terminated->evidence);
      }
    } else {
      const auto& failed = std::get<ApplicationActivationEvent::sourceFailed>(event->value);
      controller->terminateWithFinalEvent(
          ControllerEvent::failed{ControllerFailure::applicationActivation{failed.failure}});
      co_return;
    }
  }
}

boost::asio::awaitable<void> WindowObservationController::runSupplementaryStart(
    WeakController weak, WindowObservationSourceConfiguration configuration) {
  auto controller = weak.lock();
  if (!controller) co_return;
  auto outcome = co_await controller->startObservationSource(std::move(configuration));
  if (!outcome && !CONTROLLER_STEP_CANCELLED() && controller->state_ == State::running) {
    controller->terminateWithFinalEvent(ControllerEvent::failed{std::move(outcome).error()});
  }
}

void WindowObservationController::deliver(ControllerEvent event) {
  if (eventMailbox_ && eventMailbox_->deliver(std::move(event))) ++coalescedSnapshotCount_;
}

void WindowObservationController::reportSupplementarySourceFailure(WindowEvidenceSource source,
                                                                   SupplementaryFailure failure) {
  if (state_ != State::running) return;
  const bool transient = isTransientSupplementaryFailure(failure);
  deliver(ControllerEvent::supplementarySourceFailed{
      WindowObservationSupplementarySourceIncident{WindowObservationSupplementaryConnection::observation{source},
                                                   std::move(failure), std::chrono::system_clock::now()}});
  markSupplementaryFactsUnavailable(source);
  if (transient) {
    recoverableSupplementarySources_.insert(source);
  } else {
    recoverableSupplementarySources_.erase(source);
  }
}

void WindowObservationController::stop() {
  if (state_ != State::running) return;
  terminate();
}

void WindowObservationController::terminate() {
  state_ = State::finished;
  cancelAllTasks();
  if (eventMailbox_) eventMailbox_->finish();
  eventMailbox_.reset();
}

void WindowObservationController::cancelAllTasks() {
  // Moved out first: a task being cancelled may be the one running this.
  auto observationTasks = std::exchange(observationTasks_, {});
  auto recoveryTasks = std::exchange(supplementaryRecoveryTasks_, {});
  recoverableSupplementarySources_.clear();
  auto tasks = std::exchange(tasks_, {});
}

}  // namespace wayfern
