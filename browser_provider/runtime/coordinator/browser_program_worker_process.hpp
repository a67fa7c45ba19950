#pragma once
// One worker process of a run, driven from the run's own thread: the program runtime's connection and
// its frame queues run on an io_context this object owns, which advances only inside `launch`, `pump`
// and the bounded ends. Frames are the provider's (little-endian, 1 MiB); failures are the provider's.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "browser_provider/runtime/coordinator/browser_program_worker_coordinator.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "libs/program_runtime/host/program_worker_connection.hpp"
#include "libs/program_runtime/host/program_worker_frame_queues.hpp"

namespace browser_provider {

class BrowserProgramWorkerProcess {
 public:
  // Verified and started with "--browser-program-worker-v1"; `workerLaunchFailed` otherwise.
  static std::expected<std::unique_ptr<BrowserProgramWorkerProcess>, BrowserProgramFailure> launch(
      const BrowserProgramWorkerLaunch& launch);

  // Queues one envelope: `resourceLimit` (`workerFrameBytes`) past 1 MiB, or the failure of an earlier
  // write (the worker's input is gone).
  std::expected<void, BrowserProgramFailure> send(const BrowserProgramJSONValue& envelope);
  // The failure of a queued write, once one failed.
  std::optional<BrowserProgramFailure> writeFailure() const;

  // Lets the pipes work for up to `wait`, less when a frame or the end of the output arrives first.
  void pump(std::chrono::milliseconds wait);
  // The next frame's payload, in arrival order.
  std::optional<std::string> takeFrame();
  // Why no frame will come after those taken: the output ended (`endedOutput`), or a frame could not be
  // read (its failure).
  struct OutputEnd {
    bool endedOutput = false;
    std::optional<BrowserProgramFailure> failure;
  };
  std::optional<OutputEnd> outputEnd() const;

  // Resident bytes; nothing once the process has ended; `socketOperationFailed`
  // ("worker-memory-observation") when it runs and cannot be read.
  std::expected<std::optional<std::uint64_t>, BrowserProgramFailure> residentBytes() const;

  // The worker's input closed, then up to `grace` for it to end by itself before SIGTERM and SIGKILL.
  // How it ended: `workerExited` with its status, or `workerTerminated` with the signal.
  BrowserProgramFailure awaitEnd(std::chrono::milliseconds grace);
  // The same after a final envelope: nothing for an exit with status 0.
  std::optional<BrowserProgramFailure> finish(std::chrono::milliseconds grace);
  // Ended now (SIGTERM, `grace`, SIGKILL) and reaped.
  void terminate(std::chrono::milliseconds grace);

 private:
  // Runs the io_context until `operation` has its value.
  template <typename T>
  T complete(boost::asio::awaitable<T> operation);

 public:
  BrowserProgramWorkerProcess();
  // A worker still running is killed with its group.
  ~BrowserProgramWorkerProcess();
  BrowserProgramWorkerProcess(const BrowserProgramWorkerProcess&) = delete;
  BrowserProgramWorkerProcess& operator=(const BrowserProgramWorkerProcess&) = delete;

 private:
  // First, so that it outlives everything that runs on it.
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  foundation::SystemClock endClock_;
  std::shared_ptr<program_runtime::ProgramWorkerConnection> worker_;
  std::optional<program_runtime::ProgramWorkerFrameQueues> queues_;
};

}  // namespace browser_provider
