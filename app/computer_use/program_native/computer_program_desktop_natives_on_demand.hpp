#pragma once
// The desktop's native methods opened when a program first needs them: connecting to the X server and the
// accessibility bus blocks, so it happens once, on the blocking executor, never where the application is
// composed. A desktop that cannot be reached is reported once; every call then answers "unavailable".
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/computer_use/program_native/computer_program_desktop_natives.hpp"
#include "app/computer_use/program_native/computer_program_outline_routing.hpp"

namespace wayfern {

class ComputerProgramDesktopNativesOnDemand final : public ComputerProgramOutlineRouting {
 public:
  using UnreachableReport = std::function<void(const std::string& why)>;

  // `executor`, `clock` and `blocking` outlive it.
  ComputerProgramDesktopNativesOnDemand(ComputerProgramDesktopOptions options, boost::asio::any_io_executor executor,
                                        foundation::Clock& clock, foundation::BlockingExecutor& blocking,
                                        UnreachableReport unreachable);

  boost::asio::awaitable<std::expected<ComputerProgramNativeReply, ComputerProgramNativeRoutingFailure>> route(
      ComputerProgramNativeRequest request, ComputerProgramExecutionContext context) override;
  // Nothing to release before the desktop was opened.
  boost::asio::awaitable<void> releaseTurn(ComputerToolCallScope turn) override;
  boost::asio::awaitable<void> releaseAll() override;
  boost::asio::awaitable<void> stopThread(AgentRuntimeGeneration generation, ThreadID threadID) override;
  boost::asio::awaitable<void> releaseThread(AgentRuntimeGeneration generation, ThreadID threadID) override;
  boost::asio::awaitable<std::vector<ComputerScrollWindowRoutingFailure>> endProgram(foundation::Uuid programID) override;

 private:
  // The natives, opened at the first call that needs them; none when the desktop cannot be reached.
  boost::asio::awaitable<std::shared_ptr<ComputerProgramDesktopNatives>> opened();
  std::shared_ptr<ComputerProgramDesktopNatives> openedSoFar();

  ComputerProgramDesktopOptions options_;
  boost::asio::any_io_executor executor_;
  foundation::Clock& clock_;
  foundation::BlockingExecutor& blocking_;
  UnreachableReport unreachable_;
  std::mutex mutex_;
  bool attempted_ = false;
  std::shared_ptr<ComputerProgramDesktopNatives> natives_;
};

}  // namespace wayfern
