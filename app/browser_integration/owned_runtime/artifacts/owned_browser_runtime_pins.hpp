#pragma once
// The values the build pins of the Node runtime it staged into the package: its version, the content digest
// of its executable per architecture (empty for an architecture the build staged none of, which then never
// verifies), and the SHA-256 of its licence and lock record.
#include <string>

#include "app/agent_runtime/process/package/vaded_app_server_architecture.hpp"

namespace wayfern {

struct OwnedBrowserRuntimePins {
  std::string nodeVersion;
  std::string nodeContentDigestArm64;
  std::string nodeContentDigestX86_64;
  std::string licenceSHA256;
  std::string lockSHA256;

  const std::string& nodeContentDigest(VadedAppServerArchitecture architecture) const {
    return architecture == VadedAppServerArchitecture::arm64 ? nodeContentDigestArm64 : nodeContentDigestX86_64;
  }
  friend bool operator==(const OwnedBrowserRuntimePins&, const OwnedBrowserRuntimePins&) = default;
};

// The pins of this build's package; the build generates the definition from what it staged.
OwnedBrowserRuntimePins packagedOwnedBrowserRuntimePins();

}  // namespace wayfern
