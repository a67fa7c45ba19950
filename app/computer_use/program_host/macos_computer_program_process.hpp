#pragma once
// MacOSComputerProgramProcess: the actor that owns one computer session's worker. It starts the worker
// when a program has to run and none is alive, runs one program (a cell) at a time against the
// execution's deadline and the worker's memory limit, serves the program's native requests one by one
// through the handler the tool supplies (a call still running at the deadline is left to end on its own,
// its reply dropped: the answer never waits for it), keeps the program's output within its budgets, and answers
// with the output and a receipt, or with a failure object after which the session is reset. The
// worker's JavaScript variables live as long as the worker; every failed execution ends it.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/computer_use/program_host/computer_program_activity.hpp"
#include "app/computer_use/program_host/computer_program_native_routing.hpp"
#include "app/computer_use/program_host/computer_program_window_element_numbers.hpp"
#include "app/computer_use/program_host/computer_program_worker_launch.hpp"
#include "app/computer_use/program_host/macos_computer_program_process_failure.hpp"
#include "app/computer_use/tool_values/computer_tool_answer.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "libs/program_runtime/host/program_worker_connection.hpp"

namespace wayfern {

struct ComputerProgramCellState;

struct MacOSComputerProgramProcessConfiguration {
  ComputerProgramWorkerLaunch launch;
  foundation::Clock* clock = nullptr;
  // Renders result values and summarises observation changes.
  std::shared_ptr<const ComputerProgramNativeRouting> rendering;
  // How long a worker has to end after SIGTERM before it is killed.
  std::chrono::milliseconds terminationGrace{2'000};
};

class MacOSComputerProgramProcess : public foundation::Actor {
 public:
  using Failure = MacOSComputerProgramProcessFailure;

  static inline constexpr std::uint64_t kResidentMemoryLimit = 268'435'456;
  static inline constexpr std::int64_t kNativeRequestLimit = 256;

  MacOSComputerProgramProcess(const boost::asio::any_io_executor& executor,
                              MacOSComputerProgramProcessConfiguration configuration);
  ~MacOSComputerProgramProcess();

  // Runs `code` within `timeout`. Never throws: every failure is an answer with success false.
  boost::asio::awaitable<ComputerToolAnswer> execute(std::string code, std::chrono::milliseconds timeout,
                                                     ComputerProgramNativeHandler nativeHandler);
  // Ends the worker (SIGTERM, then SIGKILL after the grace) and forgets the session's observations;
  // the next answer reports the reset.
  boost::asio::awaitable<void> resetSession();

  boost::asio::awaitable<bool> busy();
  // Whether a worker was started, not reset since, and is still running.
  boost::asio::awaitable<bool> workerRunning();

 private:
  struct Observation {
    foundation::Json binding;
    foundation::Json value;
  };

  using NativeHandler = std::shared_ptr<const ComputerProgramNativeHandler>;

  // How the worker ended, when one did.
  boost::asio::awaitable<std::optional<platform::ChildTermination>> resetOnStrand();
  // Sets `answer` when the worker completes the cell.
  boost::asio::awaitable<void> runCell(ComputerProgramCellState& cell, const std::string& code,
                                       const NativeHandler& nativeHandler,
                                       std::optional<ComputerToolAnswer>& answer);
  boost::asio::awaitable<void> startWorker();
  boost::asio::awaitable<void> serveNativeRequest(ComputerProgramCellState& cell, const foundation::JsonObject& message,
                                                  const NativeHandler& nativeHandler);
  boost::asio::awaitable<void> enforceDeadline(foundation::ContinuousClock::time_point ends);
  boost::asio::awaitable<void> watchWorkerMemory();
  std::vector<ComputerToolContentItem> emissionItems(const ComputerProgramNativeReply& reply,
                                                     bool disableDiffing, bool summariesAllowed);
  ComputerToolAnswer failureResponse(const ComputerProgramCellState& cell, Failure failure,
                                     const std::optional<platform::ChildTermination>& workerEnd = std::nullopt) const;

  MacOSComputerProgramProcessConfiguration configuration_;
  std::shared_ptr<program_runtime::ProgramWorkerConnection> worker_;
  bool busy_ = false;
  std::int64_t lastNativeID_ = 0;
  bool sessionWasReset_ = false;
  std::map<std::uint32_t, Observation> observedAX_;
  // The stable numbers of the elements the session's observations showed, per window.
  ComputerProgramWindowElementNumbers elementNumbers_;
  // The windows and elements the session's results named, for the activity of its programs.
  ComputerProgramShownNames shownNames_;
};

}  // namespace wayfern
