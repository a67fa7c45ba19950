#pragma once
// The service's side of the lifecycle frames' transport, under its own limits: a line it reads holds at
// most 65,536 bytes before its line feed, a frame it writes at most 65,536 bytes of JSON text. The frames
// themselves and their checks are the protocol library's.
#include <cstddef>
#include <expected>
#include <string_view>

#include "app/browser_integration/owned_runtime/lifecycle/macos_owned_browser_process_lifecycle_failure.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

inline constexpr std::size_t kLifecycleFrameLimit = 65'536;

// An empty line, one over the limit or one that is not UTF-8 is invalidProtocol.
std::expected<void, MacOSOwnedBrowserProcessLifecycleFailure> checkFrameLine(std::string_view line);

// The service's "registered", "shutdown" or "ack" frame of one registration.
foundation::Json processFrame(std::string_view kind, std::string_view generation, std::string_view registrationId);

// Writes the frame and its line feed whole to `descriptor` (a socket: no SIGPIPE). JSON text over the
// limit is invalidProtocol; a failed or empty write is socketOperation("write", errno).
std::expected<void, MacOSOwnedBrowserProcessLifecycleFailure> writeLifecycleFrame(const foundation::Json& frame,
                                                                                  int descriptor);

}  // namespace wayfern
