#pragma once
// The stand-in host's script runner (see main.cpp for the steps).
#include <filesystem>

namespace bridge_host {

struct HostSetup {
  std::filesystem::path socketDirectory;
  std::filesystem::path recordDirectory;
};

// The process's exit status: 0 when every step passed.
int runScript(const HostSetup& setup, const std::filesystem::path& script);

}  // namespace bridge_host
