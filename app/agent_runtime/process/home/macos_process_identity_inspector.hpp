#pragma once
// Finds another app-server process of this user that may be using a runtime home. Every doubt (an
// unreadable process, no or a repeated VADED_HOME, a relative or missing path) counts as the same
// home; only a process shown to use another directory, or one that has ended, is let through.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

#include "app/agent_runtime/process/home/process_table.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"

namespace wayfern {

class MacOSProcessIdentityInspector {
 public:
  // The kernel keeps 15 bytes of a program's name: "vaded-app-server" appears as this prefix.
  static constexpr std::string_view kAppServerShortName = "vaded-app-serve";
  static constexpr std::string_view kHomeVariablePrefix = "VADED_HOME=";

  // Reads the proc file system.
  MacOSProcessIdentityInspector();
  explicit MacOSProcessIdentityInspector(std::shared_ptr<const ProcessTable> processes);

  // True when another app-server process of the effective user may be using `home`. Fails with
  // ownershipProcessListFailed when the process list cannot be read or understood.
  std::expected<bool, VadedAppServerFailure> hasEngineUsingHome(const std::filesystem::path& home) const;

 private:
  // True only when the process certainly uses another directory as its home, or has ended.
  bool processUsesDifferentHome(pid_t process, const std::filesystem::path& home) const;

  std::shared_ptr<const ProcessTable> processes_;
};

}  // namespace wayfern
