#pragma once
// Sharing a text on this desktop, which has no system share sheet: the desktop's default mail
// application opens a new message whose body is the text ("mailto:?body=..."). Main thread.
#include <functional>
#include <string>
#include <string_view>

namespace wayfern {

// "mailto:?body=" and the text with every character outside the unreserved set percent-encoded.
std::string settingsMailShareURI(std::string_view text);

// Opens the mail application with the text; none when the desktop names no default mail application.
// A launch that fails is written to the system log with its reason.
std::function<void(const std::string&)> settingsMailShareAction();

}  // namespace wayfern
