#include "app/computer_use/program_native/computer_program_native_services.hpp"

namespace wayfern {

boost::asio::awaitable<ComputerToolOutcome> UnavailableComputerProgramNativeServices::perform(
    ComputerProgramServiceOperation, VadedJSONValue, const ComputerProgramNativeCallContext&) {
  co_return std::unexpected(ComputerToolDispatchFailure::unavailable);
}

boost::asio::awaitable<ComputerProgramNativeResult> UnavailableComputerProgramNativeServices::observeAccessibility(
    VadedJSONValue, const ComputerProgramNativeCallContext&, std::optional<foundation::Clock::TimePoint>) {
  co_return ComputerProgramNativeResult::failure("unavailable");
}

boost::asio::awaitable<ComputerProgramNativeResult> UnavailableComputerProgramNativeServices::runAccessibilityBatch(
    VadedJSONValue, const ComputerProgramNativeCallContext&) {
  co_return ComputerProgramNativeResult::failure("unavailable");
}

boost::asio::awaitable<ComputerProgramNativeResult> UnavailableComputerProgramNativeServices::captureForProgram(
    VadedJSONValue, bool, const ComputerProgramNativeCallContext&) {
  co_return ComputerProgramNativeResult::failure("unavailable");
}

}  // namespace wayfern
