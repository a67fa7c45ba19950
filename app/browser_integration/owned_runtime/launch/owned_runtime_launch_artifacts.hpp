#pragma once
// The verified files a launch runs, as the artifact verification hands them over: each one's path and
// the SHA-256 it was verified with. Only paths and digests cross here; the verification itself is done.
#include <filesystem>
#include <string>

namespace wayfern {

struct OwnedRuntimeArtifactLocation {
  std::filesystem::path executableURL;
  std::string sha256;  // 64 lowercase hexadecimal digits
};

struct OwnedRuntimeLaunchArtifacts {
  OwnedRuntimeArtifactLocation node;       // the pinned Node executable
  OwnedRuntimeArtifactLocation mainJS;     // BrowserRuntime/Owned/Execution/owned-mcp-main.mjs
  OwnedRuntimeArtifactLocation lifecycle;  // the browser lifecycle helper
  OwnedRuntimeArtifactLocation worker;     // the owned browser worker
  OwnedRuntimeArtifactLocation provider;   // the prepared copy of the browser program provider
  std::string providerDesignatedRequirement;
};

}  // namespace wayfern
