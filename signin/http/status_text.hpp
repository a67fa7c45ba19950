#pragma once
#include <string>

namespace vaded_http_client {

// The status as "<code> <reason phrase>", "<code> <unknown status code>" for a code without one.
std::string status_text(int status);

}  // namespace vaded_http_client
