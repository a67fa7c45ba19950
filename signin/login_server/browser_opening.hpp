#pragma once
// Opens the authorization URL in the user's default browser with xdg-open, found on PATH. Its input
// and output are /dev/null: this program's own output belongs to its caller, and a browser started by
// the opener must not inherit a pipe nobody reads. The opener is reaped as soon as it ends.
#include <optional>
#include <string>

#include "platform/child_process.hpp"

namespace vaded_login::server {

// The running opener, to keep while the sign-in runs (letting it go ends an opener that still runs);
// nothing when it could not be started, which the sign-in ignores.
std::optional<platform::ChildProcess> open_in_browser(const std::string& url);

}  // namespace vaded_login::server
