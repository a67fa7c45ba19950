#include "app/computer_use/program_native/computer_program_outline_routing.hpp"

#include "app/computer_use/program_native/computer_program_native_result.hpp"

namespace wayfern {

std::string ComputerProgramOutlineRouting::renderText(const foundation::Json& value) const {
  return ComputerProgramNativeResult::renderText(value);
}

std::optional<std::string> ComputerProgramOutlineRouting::changeSummary(const foundation::Json& previous,
                                                                       const foundation::Json& current,
                                                                       std::uint32_t windowID) const {
  return ComputerProgramNativeResult::accessibilityChangeSummary(previous, current, windowID);
}

}  // namespace wayfern
