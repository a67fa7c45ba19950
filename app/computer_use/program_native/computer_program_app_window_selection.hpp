#pragma once
// "resolveAppWindow": the window of an application a program works in. Waits up to 3 s for a window,
// prefers the application's focused window, accepts a single window, and otherwise hands the choice back
// to the model with the candidates. Its popups and tooltips (the surfaces the window manager keeps no
// record of) are never candidates.
#include <boost/asio/awaitable.hpp>

#include "app/computer_use/program_native/computer_program_native_call_context.hpp"
#include "app/computer_use/program_native/computer_program_native_requests.hpp"

namespace wayfern {

class ComputerProgramNativeRouter;

inline constexpr std::size_t kComputerProgramMaximumWindowCandidates = 256;

boost::asio::awaitable<ComputerProgramNativeResult> selectComputerProgramAppWindow(ComputerProgramAppWindowRequest request,
                                                                                   const ComputerProgramNativeCallContext& context,
                                                                                   ComputerProgramNativeRouter& router);

}  // namespace wayfern
