#pragma once
// How failure texts show a system error number.
#include <string>

namespace foundation {

// "No such file or directory (errno 2)".
std::string errnoText(int errorNumber);

}  // namespace foundation
