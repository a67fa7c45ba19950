#pragma once
// The process-lifecycle frames as the service reads and writes them: one JSON object per line, keys
// sorted, at most 65,536 bytes of JSON text, "version" the number 1.
#include <cstddef>
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/browser_integration/owned_runtime/lifecycle/macos_owned_browser_process_lifecycle_failure.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

inline constexpr std::size_t kLifecycleFrameLimit = 65'536;

// True for a JSON number (not a boolean) whose value is 1: 1 and 1.0 alike.
bool isProtocolVersionOne(const foundation::Json& value);

// A line without its line feed as a JSON object; an empty, oversized, non-UTF-8 or non-object line, or one
// that does not parse, is invalidProtocol.
std::expected<foundation::JsonObject, MacOSOwnedBrowserProcessLifecycleFailure> readFrameLine(std::string_view line);

bool hasExactlyMembers(const foundation::JsonObject& object, std::initializer_list<std::string_view> names);

// {"generation", "kind", "registrationId", "version": 1}: "registered", "shutdown", "ack".
foundation::Json processFrame(std::string_view kind, std::string_view generation, std::string_view registrationId);
// The refusal of a registration whose exit watch could not be set up.
foundation::Json rejectionFrame(std::string_view generation, std::string_view registrationId,
                                const LifecycleSocketOperation& failure);

// Writes the frame and its line feed whole to `descriptor` (a socket: no SIGPIPE). JSON text over the
// limit is invalidProtocol; a failed or empty write is socketOperation("write", errno).
std::expected<void, MacOSOwnedBrowserProcessLifecycleFailure> writeLifecycleFrame(const foundation::Json& frame,
                                                                                  int descriptor);

}  // namespace wayfern
