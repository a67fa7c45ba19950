#pragma once
// "waitFor": polls a window with an accessibility search for a text until it shows up, the deadline passes,
// the search cannot tell, or the call is cancelled; answers a verdict with the observation it rests on.
#include <boost/asio/awaitable.hpp>

#include "app/computer_use/program_native/computer_program_native_services.hpp"

namespace wayfern {

inline constexpr std::int64_t kComputerProgramMaximumWaitMilliseconds = 3000;
inline constexpr std::size_t kComputerProgramMaximumWaitTextCharacters = 256;

boost::asio::awaitable<ComputerProgramNativeResult> waitForComputerProgramCondition(foundation::Json arguments,
                                                                                    const ComputerProgramNativeCallContext& context,
                                                                                    ComputerProgramNativeServices& services,
                                                                                    foundation::Clock& clock);

}  // namespace wayfern
