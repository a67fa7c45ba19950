#pragma once
// The application a bound window's source names. A binding keeps the desktop identity of the window's
// process (its desktop entry, WM_CLASS or executable name); the application names Chrome's distributions
// by their application identifiers in the sources it gives, and so does the development reader.
#include <string>
#include <string_view>

namespace browser_provider {

// "com.google.Chrome" for Google's Chrome, "com.google.chrome.for.testing" for Debian's chromium; any
// other identity as it is.
std::string sourceApplicationIdentifier(std::string_view desktopIdentity);

}  // namespace browser_provider
