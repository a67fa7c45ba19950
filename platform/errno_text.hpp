#pragma once
// How failure texts of this library show a system error number.
#include <string>

namespace platform {

// "No such file or directory (errno 2)".
std::string errnoText(int errorNumber);

}  // namespace platform
