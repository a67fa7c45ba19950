#pragma once
// The native routing whose values render as the router's results do: accessibility states as outlines
// of numbered elements, change summaries between two complete observations, compact JSON otherwise.
#include "app/computer_use/program_host/computer_program_native_routing.hpp"

namespace wayfern {

class ComputerProgramOutlineRouting : public ComputerProgramNativeRouting {
 public:
  std::string renderText(const foundation::Json& value) const final;
  std::optional<std::string> changeSummary(const foundation::Json& previous, const foundation::Json& current,
                                           std::uint32_t windowID) const final;
};

}  // namespace wayfern
