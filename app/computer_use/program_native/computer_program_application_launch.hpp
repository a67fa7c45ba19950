#pragma once
// The application a program names by an identity string (desktop-file id, name, or the path of its desktop
// entry): found among the running applications, or launched in the background. Never this application, and
// never a file outside the application directories.
#include <cstdint>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/program_native/computer_program_applications.hpp"
#include "app/computer_use/program_native/computer_program_native_result.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

// The workspace is asked on `blocking`: its answers come from the desktop and the file system.
boost::asio::awaitable<ComputerProgramNativeResult> launchComputerProgramApplication(
    const std::string& identity, ComputerProgramApplications& applications, std::int32_t ownProcessID,
    foundation::BlockingExecutor& blocking);

// The identity read as a path: made absolute, "." and ".." folded, repeated slashes joined.
std::string standardizedIdentityPath(const std::string& identity);

}  // namespace wayfern
