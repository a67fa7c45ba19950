#pragma once
// A connection to the X display for faking input through the test extension (XTest), every wait for
// the server bounded: the extension is asked about ahead and checked under a deadline, and a round
// trip confirms the server has handled every request sent before it.
#include <chrono>
#include <expected>
#include <memory>
#include <string>

#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {

inline constexpr std::chrono::seconds kXTestServerDeadline{5};

// `purpose` ends the message of a display without XTest: "... which keyboard input needs".
std::expected<std::unique_ptr<platform::XcbConnection>, std::string> openXTestConnection(const std::string& displayName,
                                                                                       const std::string& purpose);

// False when the server did not answer within `kXTestServerDeadline`. Nothing is selected on such a
// connection, so what it read meanwhile are errors of unanswered requests: dropped, not kept.
bool xtestRoundTrip(platform::XcbConnection& connection);

}  // namespace wayfern
