#include "app/agent_tools/office_tools/handle/office_tools_installation_handle.hpp"

#include <exception>
#include <mutex>
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

// Carries the installer's progress to the main thread, keeping only the newest value not yet handed
// over: one hand-over is queued at a time, and it takes whatever is newest when it runs.
struct OfficeToolsInstallationHandle::LatestProgress {
  std::mutex mutex;
  std::optional<MacOSOfficeToolsProgress> newest;
  bool queued = false;
  bool closed = false;

  void put(const std::weak_ptr<OfficeToolsInstallationHandle>& handle, const boost::asio::any_io_executor& executor,
           const foundation::Uuid& operation, MacOSOfficeToolsProgress progress, std::shared_ptr<LatestProgress> self) {
    {
      std::lock_guard lock(mutex);
      if (closed) return;
      newest = progress;
      if (queued) return;
      queued = true;
    }
    boost::asio::post(executor, [handle, operation, self = std::move(self)] {
      std::optional<MacOSOfficeToolsProgress> value;
      {
        std::lock_guard lock(self->mutex);
        self->queued = false;
        if (self->closed) return;
        value = std::exchange(self->newest, std::nullopt);
      }
      if (auto owner = handle.lock(); owner && value) owner->publishProgress(operation, *value);
    });
  }

  void close() {
    std::lock_guard lock(mutex);
    closed = true;
  }
};

namespace {

constexpr std::string_view kApplicationTerminating = "applicationTerminating";

bool isCancellation(const boost::system::system_error& error) {
  return error.code() == boost::asio::error::operation_aborted;
}

// The registration's requests are the bus's: a request whose wait was cancelled fails with that value.
bool isCancellation(const OfficeToolsInstallationFailure& failure) {
  if (failure.kind() != OfficeToolsInstallationFailure::Case::plugin) return false;
  const auto& extensions = std::get<AgentExtensionSettingsFailure>(failure.payload());
  return extensions.kind() == AgentExtensionSettingsFailure::Case::runtime &&
         std::get<AgentRuntimeBusFailure>(extensions.payload()).kind() ==
             AgentRuntimeBusFailure::Case::localWaitCancelled;
}

}  // namespace

OfficeToolsInstallationHandle::OfficeToolsInstallationHandle(Dependencies dependencies)
    : mainExecutor_(std::move(dependencies.mainExecutor)),
      makeInstaller_(std::move(dependencies.makeInstaller)),
      registerPlugin_(std::move(dependencies.registerPlugin)),
      reportFailure_(std::move(dependencies.reportFailure)) {}

void OfficeToolsInstallationHandle::startInstallation(std::shared_ptr<AgentExtensionSettingsHandle> extensions,
                                                      std::string_view /*trigger*/) {
  if (isStopping_) {
    // A run already under way goes on and sets its own final phase.
    setPhase(OfficeToolsInstallationPhase::failed(
        OfficeToolsInstallationFailure::fromError(std::string(kApplicationTerminating))));
    return;
  }
  if (run_) return;
  const auto operation = foundation::Uuid::random();
  run_ = Run{.operationID = operation,
             .cancellation = std::make_shared<boost::asio::cancellation_signal>(),
             .ended = std::make_shared<foundation::SharedOutcome<bool>>(),
             .cancelRequested = false};
  setPhase(OfficeToolsInstallationPhase::preparing(MacOSOfficeToolsProgress::downloading(0)));
  foundation::spawnTask(mainExecutor_, runPreparation(shared_from_this(), operation, std::move(extensions)),
                        "office tools preparation", run_->cancellation);
}

void OfficeToolsInstallationHandle::agentRuntimeStarted(std::shared_ptr<AgentExtensionSettingsHandle> extensions) {
  if (startupAttempted_ || isStopping_) return;
  startupAttempted_ = true;
  if (!run_) startInstallation(std::move(extensions), "startup");
}

void OfficeToolsInstallationHandle::cancel() {
  if (phase_.kind != OfficeToolsInstallationPhase::Case::preparing || !run_) return;
  run_->cancelRequested = true;
  run_->cancellation->emit(boost::asio::cancellation_type::terminal);
}

void OfficeToolsInstallationHandle::beginStopping() {
  isStopping_ = true;
  cancel();
}

boost::asio::awaitable<std::optional<OfficeToolsInstallationFailure>> OfficeToolsInstallationHandle::stop() {
  beginStopping();
  if (!run_) co_return std::nullopt;
  const auto ended = run_->ended;
  co_await ended->wait();
  if (phase_.kind == OfficeToolsInstallationPhase::Case::failed) co_return phase_.failure;
  co_return std::nullopt;
}

boost::asio::awaitable<void> OfficeToolsInstallationHandle::runPreparation(
    std::shared_ptr<OfficeToolsInstallationHandle> self, foundation::Uuid operation,
    std::shared_ptr<AgentExtensionSettingsHandle> extensions) {
  const auto progress = std::make_shared<LatestProgress>();
  // The error of the run; none with `cancelled` set is a cancellation.
  std::optional<OfficeToolsInstallationFailure> failure;
  bool cancelled = false;
  try {
    auto prepared = co_await self->prepare(operation, std::move(extensions), progress);
    if (!prepared) {
      failure = std::move(prepared.error());
      cancelled = !failure;
    }
  } catch (const boost::system::system_error& error) {
    if (isCancellation(error)) {
      cancelled = true;
    } else {
      failure = OfficeToolsInstallationFailure::fromError(std::string(error.what()));
    }
  } catch (const std::exception& error) {
    failure = OfficeToolsInstallationFailure::fromError(std::string(error.what()));
  }
  progress->close();
  if (cancelled) {
    self->setPhase(OfficeToolsInstallationPhase::of(OfficeToolsInstallationPhase::Case::cancelled));
  } else if (failure) {
    if (self->reportFailure_) self->reportFailure_(*failure);
    self->setPhase(OfficeToolsInstallationPhase::failed(std::move(*failure)));
  } else {
    self->setPhase(OfficeToolsInstallationPhase::of(OfficeToolsInstallationPhase::Case::installed));
  }
  self->endRun();
}

boost::asio::awaitable<std::expected<void, std::optional<OfficeToolsInstallationFailure>>>
OfficeToolsInstallationHandle::prepare(foundation::Uuid operation,
                                       std::shared_ptr<AgentExtensionSettingsHandle> extensions,
                                       std::shared_ptr<LatestProgress> progress) {
  auto install = installer();
  if (!install) co_return std::unexpected(OfficeToolsInstallationFailure::fromError(std::move(install.error())));
  const std::weak_ptr<OfficeToolsInstallationHandle> weak = weak_from_this();
  auto report = [weak, executor = mainExecutor_, operation, progress](MacOSOfficeToolsProgress value) {
    progress->put(weak, executor, operation, value, progress);
  };
  auto installed = co_await (*install)(std::move(report));
  progress->close();
  if (!installed) {
    if (installed.error().kind() == MacOSOfficeToolsFailure::Case::cancelled) co_return std::unexpected(std::nullopt);
    co_return std::unexpected(OfficeToolsInstallationFailure::fromError(std::move(installed.error())));
  }
  installation_ = *installed;
  if (run_ && run_->cancelRequested) co_return std::unexpected(std::nullopt);
  setPhase(OfficeToolsInstallationPhase::of(OfficeToolsInstallationPhase::Case::registering));
  auto registered = co_await registerPlugin_(*installed, std::move(extensions));
  if (!registered && isCancellation(registered.error())) co_return std::unexpected(std::nullopt);
  if (!registered) co_return std::unexpected(std::move(registered.error()));
  co_return std::expected<void, std::optional<OfficeToolsInstallationFailure>>();
}

std::expected<OfficeToolsInstallationHandle::Installer, std::string> OfficeToolsInstallationHandle::installer() {
  if (installer_) return *installer_;
  auto made = makeInstaller_();
  if (!made) return std::unexpected(std::move(made.error()));
  installer_ = std::move(*made);
  return *installer_;
}

void OfficeToolsInstallationHandle::publishProgress(const foundation::Uuid& operation, MacOSOfficeToolsProgress progress) {
  // A hand-over that outlived its run, or came after the installer finished, changes nothing.
  if (!run_ || run_->operationID != operation) return;
  if (phase_.kind != OfficeToolsInstallationPhase::Case::preparing) return;
  setPhase(OfficeToolsInstallationPhase::preparing(progress));
}

void OfficeToolsInstallationHandle::setPhase(OfficeToolsInstallationPhase phase) {
  phase_ = std::move(phase);
  observers_.notify();
}

void OfficeToolsInstallationHandle::endRun() {
  const auto ended = run_->ended;
  run_.reset();
  ended->resolve(true);
}

}  // namespace wayfern
