#include "browser_provider/runtime/coordinator/browser_program_worker_process.hpp"

#include <signal.h>

#include <boost/asio/co_spawn.hpp>

#include <cerrno>
#include <utility>

#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/runtime/coordinator/worker_envelopes.hpp"

namespace browser_provider {
namespace {

using program_runtime::ProgramWorkerFailure;

// Once the process has gone, what it wrote before is read; a frame reader of its own never outlasts it.
constexpr std::size_t kFramesAhead = kWorkerFramesRead + 1;

std::string launchFailureText(ProgramWorkerFailure failure) {
  switch (failure) {
    case ProgramWorkerFailure::workerIdentityRefused:
      return "the provider's executable failed the code-identity check; reinstall the application";
    case ProgramWorkerFailure::transportFailed:
      return "the worker process or its pipes could not be created";
    case ProgramWorkerFailure::workerExited:
    case ProgramWorkerFailure::workerProtocolViolation:
    case ProgramWorkerFailure::messageTooLarge:
    case ProgramWorkerFailure::workerResourceObservationFailed: break;
  }
  return "the worker process could not be started";
}

BrowserProgramFailure writeFailureOf(ProgramWorkerFailure failure) {
  // The worker's input is gone with the worker (a broken pipe), or the pipe failed otherwise.
  return BrowserProgramFailure::socketOperationFailed("write-frame",
                                                      failure == ProgramWorkerFailure::workerExited ? EPIPE : EIO);
}

}  // namespace

BrowserProgramWorkerProcess::BrowserProgramWorkerProcess() : work_(boost::asio::make_work_guard(io_)) {}

BrowserProgramWorkerProcess::~BrowserProgramWorkerProcess() {
  // The connection kills a group it did not end; the context then drops what still waits on it.
  queues_.reset();
  worker_.reset();
}

template <typename T>
T BrowserProgramWorkerProcess::complete(boost::asio::awaitable<T> operation) {
  std::optional<T> value;
  std::exception_ptr escaped;
  boost::asio::co_spawn(io_, std::move(operation), [&](std::exception_ptr error, T result) {
    escaped = error;
    if (!error) value.emplace(std::move(result));
  });
  // Every operation given here bounds itself (the identity check reads one file, an end waits its grace).
  while (!value && !escaped) io_.run_one();
  if (escaped) std::rethrow_exception(escaped);
  return std::move(*value);
}

std::expected<std::unique_ptr<BrowserProgramWorkerProcess>, BrowserProgramFailure> BrowserProgramWorkerProcess::launch(
    const BrowserProgramWorkerLaunch& launch) {
  auto process = std::make_unique<BrowserProgramWorkerProcess>();
  const program_runtime::ProgramWorkerLaunch workerLaunch{
      .executable = launch.executable,
      .label = "the browser program provider",
      .identifier = kBrowserProgramProviderSigningIdentifier,
      .identityCheck = launch.identityCheck,
      .blocking = launch.blocking,
      .arguments = {std::string(kBrowserProgramWorkerArgument)},
      .frameFormat = browserProgramFrameFormat(kWorkerFrameBytes)};
  auto started = process->complete(program_runtime::ProgramWorkerConnection::start(workerLaunch));
  if (!started) return std::unexpected(BrowserProgramFailure::workerLaunchFailed(launchFailureText(started.error())));
  process->worker_ = std::move(*started);
  process->queues_.emplace(process->worker_, process->io_.get_executor(), kFramesAhead);
  return process;
}

std::expected<void, BrowserProgramFailure> BrowserProgramWorkerProcess::send(const BrowserProgramJSONValue& envelope) {
  if (auto failed = writeFailure()) return std::unexpected(std::move(*failed));
  auto payload = encodedData(envelope);
  if (!payload) return std::unexpected(BrowserProgramFailure::workerProtocolViolation("unsupported JSON value"));
  if (payload->size() > kWorkerFrameBytes) {
    return std::unexpected(BrowserProgramFailure::resourceLimit(BrowserProgramResource::workerFrameBytes, kWorkerFrameBytes));
  }
  queues_->enqueue(std::move(*payload));
  return {};
}

std::optional<BrowserProgramFailure> BrowserProgramWorkerProcess::writeFailure() const {
  const auto failed = queues_->outboundFailure();
  if (!failed) return std::nullopt;
  return writeFailureOf(*failed);
}

void BrowserProgramWorkerProcess::pump(std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  io_.poll();
  while (!queues_->hasInbound() && !queues_->inboundEnd() && std::chrono::steady_clock::now() < until) {
    io_.run_one_until(until);
  }
}

std::optional<std::string> BrowserProgramWorkerProcess::takeFrame() { return queues_->takeInbound(); }

std::optional<BrowserProgramWorkerProcess::OutputEnd> BrowserProgramWorkerProcess::outputEnd() const {
  const auto ended = queues_->inboundEnd();
  if (!ended) return std::nullopt;
  switch (*ended) {
    case ProgramWorkerFailure::workerExited: return OutputEnd{true, std::nullopt};
    case ProgramWorkerFailure::workerProtocolViolation:
      return OutputEnd{false, BrowserProgramFailure::resourceLimit(BrowserProgramResource::workerFrameBytes, kWorkerFrameBytes)};
    case ProgramWorkerFailure::transportFailed:
    case ProgramWorkerFailure::workerIdentityRefused:
    case ProgramWorkerFailure::messageTooLarge:
    case ProgramWorkerFailure::workerResourceObservationFailed: break;
  }
  return OutputEnd{false, BrowserProgramFailure::socketOperationFailed("read-frame", EIO)};
}

std::expected<std::optional<std::uint64_t>, BrowserProgramFailure> BrowserProgramWorkerProcess::residentBytes() const {
  const auto resident = worker_->residentBytes();
  if (resident) return *resident;
  // A worker that ended between the two looks is gone, not a failed observation.
  if (!worker_->running()) return std::nullopt;
  return std::unexpected(BrowserProgramFailure::socketOperationFailed("worker-memory-observation", EIO));
}

BrowserProgramFailure BrowserProgramWorkerProcess::awaitEnd(std::chrono::milliseconds grace) {
  worker_->closeInput();
  const auto ended = complete(worker_->awaitEnd(endClock_, grace));
  // Not reaped within the bounded waits: it was sent SIGKILL, which is how it ends.
  if (!ended) return BrowserProgramFailure::workerTerminated(SIGKILL);
  if (ended->kind == platform::ChildTermination::Kind::signalled) return BrowserProgramFailure::workerTerminated(ended->status);
  return BrowserProgramFailure::workerExited(ended->status);
}

std::optional<BrowserProgramFailure> BrowserProgramWorkerProcess::finish(std::chrono::milliseconds grace) {
  auto ended = awaitEnd(grace);
  if (ended == BrowserProgramFailure::workerExited(0)) return std::nullopt;
  return ended;
}

void BrowserProgramWorkerProcess::terminate(std::chrono::milliseconds grace) {
  (void)complete(worker_->terminate(endClock_, grace));
}

}  // namespace browser_provider
