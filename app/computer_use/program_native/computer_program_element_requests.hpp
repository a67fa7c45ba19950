#pragma once
// "clickElement" and "scrollElement": a click or scroll aimed at an element the program observed, named by
// its alias, from their decoded requests. The alias is resolved here. A default click (left, once, not
// foreground-only) on an element that declares a pick or press action is that action, performed as an
// "accessibility" batch; every other click, and every scroll, is a pointer request with the element as
// its target, whose delivery is the input subsystem's.
#include <boost/asio/awaitable.hpp>

#include "app/computer_use/program_native/computer_program_native_call_context.hpp"
#include "app/computer_use/program_native/computer_program_native_requests.hpp"

namespace wayfern {

class ComputerProgramNativeRouter;

boost::asio::awaitable<ComputerProgramNativeResult> clickComputerProgramElement(ComputerProgramElementClickRequest request,
                                                                                const ComputerProgramNativeCallContext& context,
                                                                                ComputerProgramNativeRouter& router);
boost::asio::awaitable<ComputerProgramNativeResult> scrollComputerProgramElement(ComputerProgramElementScrollRequest request,
                                                                                 const ComputerProgramNativeCallContext& context,
                                                                                 ComputerProgramNativeRouter& router);

}  // namespace wayfern
