#include "app/browser_integration/owned_runtime/artifacts/owned_browser_runtime_layout.hpp"

namespace wayfern {

std::string ownedRuntimeNodeFolder(std::string_view nodeVersion) {
  return "BrowserRuntime/Node/" + std::string(nodeVersion) + "/";
}

std::string_view ownedRuntimeNodeFolderSuffix(VadedAppServerArchitecture architecture) {
  return architecture == VadedAppServerArchitecture::arm64 ? "arm64" : "x64";
}

std::string ownedRuntimeNodeExecutablePath(std::string_view nodeVersion, VadedAppServerArchitecture architecture) {
  return ownedRuntimeNodeFolder(nodeVersion) + "linux-" + std::string(ownedRuntimeNodeFolderSuffix(architecture)) +
         "/node";
}

}  // namespace wayfern
