#pragma once
// Stages the owned browser runtime into the package's resources: a copy of the build machine's Node
// executable (the file itself, never a link) under BrowserRuntime/Node/<version>/linux-<arch>/node, its
// licence, a lock record naming where it came from and its digests, the Owned tree of the runtime's own
// scripts, and the manifest listing every one of them. What the application pins of it comes back, with
// the entry of the Node executable for the signed manifest of our executables.
#include <expected>
#include <filesystem>
#include <string>

#include "app/agent_runtime/process/package/vaded_app_server_architecture.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_browser_runtime_pins.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "tools/stage_runtime_package/staging_failure.hpp"

namespace wayfern::staging {

struct OwnedRuntimeInputs {
  std::filesystem::path node;  // links are resolved: the file they name is copied
  std::string nodeVersion;     // as the executable reports it, without the "v"
  std::filesystem::path licence;
  // The runtime's own scripts, copied as the Owned tree; none when empty.
  std::filesystem::path scripts = {};
};

struct StagedOwnedRuntime {
  OwnedBrowserRuntimePins pins;
  VadedCodeSigningManifestEntry nodeEntry;
};

std::expected<StagedOwnedRuntime, StagingFailure> stageOwnedRuntime(const OwnedRuntimeInputs& inputs,
                                                                    VadedAppServerArchitecture architecture,
                                                                    const std::filesystem::path& resources,
                                                                    const std::filesystem::path& packageRoot);

// The definition of packagedOwnedBrowserRuntimePins() for these pins.
std::string ownedRuntimePinsSource(const OwnedBrowserRuntimePins& pins);

}  // namespace wayfern::staging
