#include "app/computer_use/accessibility_executor/foreground_preparation.hpp"

#include "app/computer_use/request_model/computer_foreground_takeover.hpp"

namespace wayfern {

std::expected<void, std::string> MacOSComputerExactWindowForegroundPreparation::prepare(std::int32_t processID,
                                                                                      std::uint32_t windowID) const {
  const auto prepared = preparer_.prepare(windowID, processID, {});
  if (prepared) return {};
  const auto window = "window " + std::to_string(windowID) + " of process " + std::to_string(processID);
  switch (prepared.error().kind) {
    case MacOSComputerExactWindowForegroundFailure::Case::activationMessageRejected:
      return std::unexpected("foregroundActivationMessageRejected: the window manager refused to activate " + window +
                             " (status " + std::to_string(prepared.error().code) + ")");
    case MacOSComputerExactWindowForegroundFailure::Case::activationPostconditionTimedOut:
      return std::unexpected("foregroundActivationPostconditionTimedOut: " + window +
                             " did not become the active window in time");
    case MacOSComputerExactWindowForegroundFailure::Case::takenOverByUser:
      return std::unexpected("foregroundTakenOverByUser: " + std::string(kForegroundTakenOverByUserMessage));
    case MacOSComputerExactWindowForegroundFailure::Case::cancelled:
      break;
  }
  return std::unexpected("cancelled: the foreground preparation of " + window + " was cancelled");
}

std::expected<void, std::string> MacOSComputerNoForegroundPreparation::prepare(std::int32_t processID,
                                                                               std::uint32_t windowID) const {
  return std::unexpected("foregroundPreparationUnavailable: window " + std::to_string(windowID) + " of process " +
                         std::to_string(processID) +
                         " cannot be brought to the foreground for a press that opens a menu on this desktop; "
                         "press it with the pointer instead");
}

}  // namespace wayfern
