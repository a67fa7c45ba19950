#include "app/computer_use/program_native/computer_program_native_services.hpp"

namespace wayfern {

boost::asio::awaitable<ComputerToolOutcome> UnavailableComputerProgramNativeServices::perform(
    ComputerProgramServiceOperation, foundation::Json, const ComputerProgramNativeCallContext&) {
  co_return std::unexpected(ComputerToolDispatchFailure::unavailable);
}

boost::asio::awaitable<ComputerProgramNativeResult> UnavailableComputerProgramNativeServices::observeAccessibility(
    foundation::Json, const ComputerProgramNativeCallContext&, std::optional<foundation::Clock::TimePoint>) {
  co_return ComputerProgramNativeResult::failure("unavailable");
}

boost::asio::awaitable<ComputerProgramNativeResult> UnavailableComputerProgramNativeServices::runAccessibilityBatch(
    foundation::Json, const ComputerProgramNativeCallContext&) {
  co_return ComputerProgramNativeResult::failure("unavailable");
}

boost::asio::awaitable<ComputerProgramNativeResult> UnavailableComputerProgramNativeServices::captureForProgram(
    foundation::Json, bool, const ComputerProgramNativeCallContext&) {
  co_return ComputerProgramNativeResult::failure("unavailable");
}

}  // namespace wayfern
