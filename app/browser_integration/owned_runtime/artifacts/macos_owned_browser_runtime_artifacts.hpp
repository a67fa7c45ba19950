#pragma once
// Verifies the owned browser runtime's files in the package before the agent runtime is launched with it,
// and names every verified file with its SHA-256: the launch hands on only these paths.
//
// The check is closed. The manifest has a fixed set of keys and lists every file of the Owned tree; nothing
// is reached through a symbolic link; every file is read with identity checks before and after; the Node
// executable must carry the content digest this build pinned, the licence and lock record their pinned
// SHA-256; executables are checked for their ELF architecture, execute permission and entry in the signed
// manifest of our executables; and the browser program provider is copied to its prepared place under the
// data home, which is the one lasting effect. The first failure ends it; nothing is retried or repaired.
//
// On Linux an ELF header takes the place of the Mach-O one and keeps its stable reason codes: too short a
// header is "truncated-mach-o", a file that is no ELF file "invalid-fat-mach-o", another processor
// "mach-o-current-architecture-missing". The provider's designated requirement is the text of what the
// signed manifest pins it to: identifier "<id>" and team "<team>" and sha256 "<hex>".
//
// Synchronous: it blocks the calling thread for the file reads; run it on the blocking executor.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "app/agent_runtime/process/package/vaded_app_server_architecture.hpp"
#include "app/browser_integration/owned_runtime/artifacts/macos_owned_browser_runtime_artifact_failure.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_browser_runtime_pins.hpp"
#include "app/browser_integration/provider_preparation/macos_browser_program_provider_preparation.hpp"

namespace wayfern {

class MacOSVadedCodeSignatureValidator;

struct MacOSOwnedBrowserRuntimeArtifacts {
  struct Artifact {
    std::filesystem::path executableURL;
    std::string sha256;  // plain SHA-256 of the bytes read
    friend bool operator==(const Artifact&, const Artifact&) = default;
  };

  Artifact node;
  Artifact mainJS;
  Artifact worker;
  Artifact lifecycle;
  MacOSBrowserProgramProviderLocation provider;
  std::string providerDesignatedRequirement;
  MacOSBrowserProgramProviderBundledArtifactEvidence providerEvidence;

  friend bool operator==(const MacOSOwnedBrowserRuntimeArtifacts&, const MacOSOwnedBrowserRuntimeArtifacts&) = default;

  // What the check needs besides the resource folder and architecture.
  struct Checks {
    OwnedBrowserRuntimePins pins;
    std::shared_ptr<const MacOSVadedCodeSignatureValidator> signatures;
    // Where the provider's prepared copy goes.
    platform::ApplicationLocations locations;
  };

  // `resourceURL`: the package's resource folder, an absolute path. Fails only with the artifact failure;
  // any other error (the manifest is no JSON, a folder cannot be listed) is manifestInvalid at
  // `resourceURL` with its text.
  static std::expected<MacOSOwnedBrowserRuntimeArtifacts, MacOSOwnedBrowserRuntimeArtifactFailure> verifiedForLaunch(
      const std::filesystem::path& resourceURL, VadedAppServerArchitecture architecture, const Checks& checks);
};

}  // namespace wayfern
