#pragma once
// Where a finished office tools installation lives.
#include <filesystem>

namespace wayfern {

struct MacOSOfficeToolsInstallation {
  std::filesystem::path runtimeRoot;  // the unpacked, verified package
  std::filesystem::path pluginRoot;   // the plugin assembled from it
  friend bool operator==(const MacOSOfficeToolsInstallation&, const MacOSOfficeToolsInstallation&) = default;
};

}  // namespace wayfern
