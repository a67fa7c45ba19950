#pragma once
// Whether window images can be captured now, checked where a capture permission would be read. On X11
// nothing grants or withholds capture per application: capture works when the display hands window
// images out, so the check asks the server for one pixel of the root window. When it cannot, the
// capture fails as `screenCapturePermissionDenied` with the answer's reason, and the user is asked.
#include <chrono>
#include <expected>
#include <string>

namespace wayfern {

// Blocks for at most `timeout` on the display: call it off every strand. The failure is the reason
// for the model, naming the display and what went wrong.
std::expected<void, std::string> checkScreenCaptureAccess(const std::string& displayName,
                                                          std::chrono::milliseconds timeout = std::chrono::seconds(2));

}  // namespace wayfern
