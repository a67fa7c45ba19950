#pragma once
// Where the owned browser runtime's files lie, relative to the package's resource folder (the Helpers
// folder lies beside it), and the identifiers its helper programs are listed under in the signed manifest
// of our executables. The Node executable of each architecture sits in "linux-arm64" or "linux-x64" under
// the folder of the Node version the build staged.
#include <string>
#include <string_view>

#include "app/agent_runtime/process/package/vaded_app_server_architecture.hpp"
#include "libs/lifecycle_protocol/lifecycle_identifiers.hpp"

namespace wayfern {

inline constexpr std::string_view kOwnedRuntimeManifestPath = "BrowserRuntime/owned-runtime-manifest.json";
inline constexpr std::string_view kOwnedRuntimeTreePath = "BrowserRuntime/Owned";
inline constexpr std::string_view kOwnedRuntimeMainScriptPath = "BrowserRuntime/Owned/Execution/owned-mcp-main.mjs";
inline constexpr std::string_view kOwnedRuntimeNodeLicenceFile = "LICENSE";
inline constexpr std::string_view kOwnedRuntimeNodeLockFile = "node-runtime-lock.json";
inline constexpr std::string_view kOwnedRuntimeNodeIdentifier = "node";

inline constexpr std::string_view kOwnedBrowserWorkerFileName = "corvane-talvo-owned-browser-worker";
inline constexpr std::string_view kOwnedBrowserWorkerIdentifier = "ai.corvane.talvo.browser-javascript-worker";
inline constexpr std::string_view kBrowserLifecycleHelperFileName = "corvane-talvo-browser-lifecycle";
inline constexpr std::string_view kBrowserLifecycleHelperIdentifier = lifecycle_protocol::kLifecycleHelperIdentifier;

// "BrowserRuntime/Node/<version>/".
std::string ownedRuntimeNodeFolder(std::string_view nodeVersion);
// "arm64" or "x64".
std::string_view ownedRuntimeNodeFolderSuffix(VadedAppServerArchitecture architecture);
// "BrowserRuntime/Node/<version>/linux-<suffix>/node".
std::string ownedRuntimeNodeExecutablePath(std::string_view nodeVersion, VadedAppServerArchitecture architecture);

}  // namespace wayfern
