#pragma once
// Whether the process behind a source window is the Chrome its bundle identifier names. Without code
// signatures on Linux the proof is what files tell: the process runs one of the distribution's installed
// programs (the kernel's file, compared with the one at the path), a regular file owned by root that
// nobody else may write, in folders alike; Google Chrome's must also match its package's dpkg checksums.
// Chrome for Testing (Debian's chromium on this desktop) counts only in a development build. Blocking:
// Google Chrome's check reads its whole program.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/browser_integration/connection_setup/conversation_browser_connection_setup_failure.hpp"
#include "platform/browser_installation/chrome_distribution.hpp"

namespace wayfern {

struct SourceChromeIdentities {
  const platform::ChromeDistribution* googleChrome = &platform::googleChromeDistribution();
  const platform::ChromeDistribution* chromeForTesting = &platform::chromeForTestingDistribution();
  // The development switch: the main bundle's "WayfernCorvaneEnvironment" is "development".
  bool developmentBuild = false;
};

struct VerifiedSourceChrome {
  const platform::ChromeDistribution* distribution = nullptr;
  // The installed program the process runs.
  std::filesystem::path program;
};

// The design's application identifier ("com.google.Chrome") of a bundle identifier, which on this desktop
// may also be a desktop identity ("google-chrome", "chromium"); any other text as it is.
std::string chromeApplicationIdentifier(std::string_view bundleIdentifier);

// `sourceChromeIdentityInvalid` for anything but a proven Chrome of that identifier.
std::expected<VerifiedSourceChrome, ConversationBrowserStoreOpenFailure> verifySourceChromeProcess(
    const SourceChromeIdentities& identities, std::int32_t processID, std::string_view bundleIdentifier);

}  // namespace wayfern
