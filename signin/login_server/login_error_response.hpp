#pragma once
#include <optional>
#include <string_view>

#include "signin/login_server/request_outcome.hpp"

namespace vaded_login::server {

// The error page as a final answer: the sign-in ends with an error of `kind` and `message`, while the
// page shows the fixed entitlement texts when the code and description are the entitlement refusal.
RequestOutcome login_error_response(std::string_view message, IoError::Kind kind, std::optional<std::string_view> error_code,
                                    std::optional<std::string_view> error_description);

}  // namespace vaded_login::server
