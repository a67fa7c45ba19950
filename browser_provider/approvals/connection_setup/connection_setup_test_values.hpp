#pragma once
// For the setup tests: a request of either scope as connection preparation would build it.
#include "browser_provider/approvals/connection_setup/browser_program_connection_setup_request.hpp"

namespace browser_provider::setup_testing {

inline BrowserProgramConnectionSetupSource setupSource() {
  return {.activationID = "7d3f5a10-94b2-4c6e-8a1d-2f0b9c4e6a57",
          .bundleIdentifier = "com.google.Chrome",
          .nativeWindowID = 4'000'000'000u,
          .processIdentifier = 4242};
}

inline BrowserProgramConnectionSetupRequest setupRequest(BrowserProgramConnectionSetupTargetScope scope,
                                                         bool userInteraction, std::string installationStatus = "missing") {
  BrowserProgramConnectionSetupRequest request;
  request.setupID = "0b6d2e4f-1a3c-4d5e-8f70-91a2b3c4d5e6";
  request.method = "browser.connection.prepare";
  request.programSubcallID = "3e1f0c2d-5b4a-4978-8c6d-0e1f2a3b4c5d";
  request.targetScope = scope;
  if (scope == BrowserProgramConnectionSetupTargetScope::sourceChrome) request.source = setupSource();
  request.invocationBinding = {"9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d", "thread-1", "turn-1"};
  request.connectionInventoryDigest = std::string(64, 'c');
  request.operationDigest = std::string(64, 'd');
  request.installation = {.status = std::move(installationStatus),
                          .profile = "Person 1",
                          .version = "",
                          .reason = "extensionMissing",
                          .diagnostic = BrowserChromeInstallationDiagnostic{.stage = "profilePreferences",
                                                                            .attemptedPath = std::nullopt,
                                                                            .relatedPaths = {"/home/u/.config/Preferences"},
                                                                            .failures = {},
                                                                            .underlyingErrorsTruncated = false}};
  request.userInteraction = userInteraction;
  return request;
}

}  // namespace browser_provider::setup_testing
