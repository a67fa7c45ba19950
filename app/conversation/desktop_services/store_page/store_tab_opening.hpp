#pragma once
// Opening the store page as a tab of the running Chrome, and reading back what its window shows. Chrome
// takes no scripting on Linux: its own program, started with the running browser's user-data directory
// and the page, hands the page to that browser, which opens it as a new active tab of its last active
// window (the route activated the source window just before). Only arguments reach the program, no shell.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/conversation/desktop_services/store_page/source_chrome_identity.hpp"
#include "app/conversation/desktop_services/store_page/source_window_checks.hpp"

namespace platform {
class AccessibilityClient;
}

namespace wayfern {

// How long the handing over and, after it, the window's new document may take (as long as one of
// Chrome's scripts may).
inline constexpr std::chrono::seconds kStoreTabTimeLimit{5};

// Whether `text` is the store page: scheme and host equal ignoring case (or both absent), paths equal
// once "/" is trimmed from both ends; the query does not count. False when either does not parse.
bool storeURLMatches(std::string_view text, std::string_view storePage);

// The running browser's program (the one verified), with "--user-data-dir=" the directory the browser
// holds (its command line's, else the distribution's default; proven by Chrome's singleton lock there,
// which names the browser's process, so the page can only go to that browser), "--no-sandbox" when the
// browser runs without its sandbox (Chrome refuses to start as root otherwise; the started process only
// hands over and ends), and the page. Waits for it to end, at most kStoreTabTimeLimit.
// `storeOpenOutcomeUnknown` (0) when no directory is proven, or the program could not be started, did not
// end in time or ended with a failure. Blocking.
StoreOpenStep launchStoreTab(const VerifiedSourceChrome& chrome, std::int32_t processID, const std::string& storePage);

// The address of the document the window shows ("AXURL", else "AXDocument"); nullopt when neither reads.
std::optional<std::string> readWindowDocument(platform::AccessibilityClient& accessibility,
                                              const platform::AccessibilityElement& window);

}  // namespace wayfern
