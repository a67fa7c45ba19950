#pragma once
// "clickElement" and "scrollElement": a click or scroll aimed at an element the program observed, named by
// its alias. The arguments are checked and the alias resolved here. A default click (left, once, not
// foreground-only) on an element that declares a pick or press action is that action, performed as an
// "accessibility" batch; every other click, and every scroll, is a pointer request with the element as
// its target, whose delivery is the input subsystem's.
#include <boost/asio/awaitable.hpp>

#include "app/computer_use/native_service/computer_tool_call_scope.hpp"
#include "app/computer_use/program_native/computer_program_native_result.hpp"

namespace wayfern {

class ComputerProgramNativeRouter;

inline constexpr double kComputerProgramMaximumScrollPages = 32;

boost::asio::awaitable<ComputerProgramNativeResult> clickComputerProgramElement(const VadedJSONValue& arguments,
                                                                                const ComputerToolCallScope& scope,
                                                                                ComputerProgramNativeRouter& router);
boost::asio::awaitable<ComputerProgramNativeResult> scrollComputerProgramElement(const VadedJSONValue& arguments,
                                                                                 const ComputerToolCallScope& scope,
                                                                                 ComputerProgramNativeRouter& router);

}  // namespace wayfern
