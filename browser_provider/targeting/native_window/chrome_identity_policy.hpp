#pragma once
// Whether a process is a Chrome the provider may connect to, by the distribution its bundle identifier
// names. Without code signatures on Linux the checks are what files can prove:
// - "googleDeveloperID": the distributed Chrome, the process running the distribution's program, that
//   program owned by root and writable by nobody else up all its folders and matching its package's
//   dpkg checksums (integrity and the system's custody, not the maker's signature);
// - "developmentChromeForTestingAdHoc": the testing row (Chrome for Testing, Debian's chromium) running
//   one of its programs, only in builds with the development switches and only while
//   CORVANE_TALVO_BROWSER_SERVICE_ENVIRONMENT is exactly "development" (read on every call).
// Anything else is sourceChromeSignatureInvalid.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "browser_provider/targeting/native_window/browser_native_chrome_window.hpp"
#include "platform/browser_installation/chrome_distribution.hpp"
#include "platform/environment.hpp"

namespace browser_provider {

struct BrowserChromeIdentityPolicies {
  const platform::ChromeDistribution* distributed = &platform::googleChromeDistribution();
  const platform::ChromeDistribution* testing = &platform::chromeForTestingDistribution();
  // The development policy exists only where the build honours development switches.
  bool developmentPolicyBuilt = false;

  std::expected<std::string, BrowserNativeChromeWindowFailure> verify(std::int32_t processID,
                                                                      std::string_view bundleIdentifier,
                                                                      const platform::Environment& environment) const;
};

// The policies of this build.
BrowserChromeIdentityPolicies builtChromeIdentityPolicies();

// The verifier the native window resolution takes, reading `environment` on every call.
BrowserChromeIdentityVerifier chromeIdentityVerifier(BrowserChromeIdentityPolicies policies,
                                                     platform::Environment environment);

}  // namespace browser_provider
