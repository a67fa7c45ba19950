#include "app/computer_use/program_native/computer_program_desktop_natives_on_demand.hpp"

#include "app/computer_use/program_native/computer_program_router_natives.hpp"
#include "foundation/concurrency/call_deadline.hpp"


namespace wayfern {

ComputerProgramDesktopNativesOnDemand::ComputerProgramDesktopNativesOnDemand(ComputerProgramDesktopOptions options,
                                                                             boost::asio::any_io_executor executor,
                                                                             foundation::Clock& clock,
                                                                             foundation::BlockingExecutor& blocking,
                                                                             UnreachableReport unreachable)
    : options_(std::move(options)),
      executor_(std::move(executor)),
      clock_(clock),
      blocking_(blocking),
      unreachable_(std::move(unreachable)) {}

boost::asio::awaitable<std::shared_ptr<ComputerProgramDesktopNatives>> ComputerProgramDesktopNativesOnDemand::opened() {
  // The pool's thread waits for an opening under way elsewhere; the caller's context never does.
  auto opening = blocking_.run([this] {
    const std::scoped_lock lock(mutex_);
    if (!attempted_) {
      attempted_ = true;
      // Opened once for every later call: not cut short by the deadline of the call that opens it.
      const foundation::BlockingCallDeadlineScope unbounded(std::nullopt);
      auto natives = ComputerProgramDesktopNatives::open(options_, executor_, clock_, blocking_);
      if (natives) {
        natives_ = std::move(*natives);
      } else if (unreachable_) {
        unreachable_(natives.error());
      }
    }
    return natives_;
  });
  co_return co_await std::move(opening);
}

std::shared_ptr<ComputerProgramDesktopNatives> ComputerProgramDesktopNativesOnDemand::openedSoFar() {
  const std::scoped_lock lock(mutex_);
  return natives_;
}

boost::asio::awaitable<std::expected<ComputerProgramNativeReply, ComputerProgramNativeRoutingFailure>>
ComputerProgramDesktopNativesOnDemand::route(ComputerProgramNativeRequest request, ComputerProgramExecutionContext context) {
  const auto natives = co_await opened();
  if (!natives) co_return std::unexpected(ComputerProgramNativeRoutingFailure::unavailable);
  auto routing = natives->routing().route(std::move(request), std::move(context));
  co_return co_await std::move(routing);
}

boost::asio::awaitable<void> ComputerProgramDesktopNativesOnDemand::releaseTurn(ComputerToolCallScope turn) {
  if (const auto natives = openedSoFar()) {
    auto releasing = natives->routing().releaseTurn(std::move(turn));
    co_await std::move(releasing);
  }
}

boost::asio::awaitable<void> ComputerProgramDesktopNativesOnDemand::releaseAll() {
  if (const auto natives = openedSoFar()) {
    auto stopping = natives->routing().releaseAll();
    co_await std::move(stopping);
  }
}

boost::asio::awaitable<void> ComputerProgramDesktopNativesOnDemand::stopThread(AgentRuntimeGeneration generation,
                                                                              ThreadID threadID) {
  if (const auto natives = openedSoFar()) {
    auto stopping = natives->routing().stopThread(std::move(generation), std::move(threadID));
    co_await std::move(stopping);
  }
}

boost::asio::awaitable<void> ComputerProgramDesktopNativesOnDemand::releaseThread(AgentRuntimeGeneration generation,
                                                                                 ThreadID threadID) {
  if (const auto natives = openedSoFar()) {
    auto releasing = natives->routing().releaseThread(std::move(generation), std::move(threadID));
    co_await std::move(releasing);
  }
}

boost::asio::awaitable<std::vector<ComputerScrollWindowRoutingFailure>> ComputerProgramDesktopNativesOnDemand::endProgram(
    foundation::Uuid programID) {
  std::vector<ComputerScrollWindowRoutingFailure> warnings;
  if (const auto natives = openedSoFar()) {
    auto ending = natives->routing().endProgram(programID);
    warnings = co_await std::move(ending);
  }
  co_return warnings;
}

}  // namespace wayfern
