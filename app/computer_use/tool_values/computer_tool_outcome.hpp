#pragma once
// Why a computer-use tool gave no answer for a call, and its outcome for one call.
#include <expected>

#include "app/computer_use/tool_values/computer_tool_answer.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerToolDispatchFailure,
  unavailable,      // not this tool's call, or the method is not offered
  internalFailure   // the tool's own call, but no answer could be made
);

// What a tool answers for one call; answering never throws.
using ComputerToolOutcome = std::expected<ComputerToolAnswer, ComputerToolDispatchFailure>;

}  // namespace wayfern
