#include "app/agent_runtime/process/home/macos_process_identity_inspector.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "app/agent_runtime/process/home/proc_process_table.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {
namespace {

bool isAppServerName(std::string_view shortName) {
  // A process without a name is examined too: nothing rules it out.
  if (shortName.empty()) return true;
  return shortName.starts_with(MacOSProcessIdentityInspector::kAppServerShortName);
}

enum class HomeVariable { missing, repeated };

// The single VADED_HOME value among the entries before the first empty one.
std::expected<std::string_view, HomeVariable> homeVariable(std::string_view block) {
  std::optional<std::string_view> found;
  while (!block.empty()) {
    const std::size_t end = block.find('\0');
    const std::string_view entry = block.substr(0, end);
    if (entry.empty()) break;
    if (entry.starts_with(MacOSProcessIdentityInspector::kHomeVariablePrefix)) {
      if (found) return std::unexpected(HomeVariable::repeated);
      found = entry.substr(MacOSProcessIdentityInspector::kHomeVariablePrefix.size());
    }
    if (end == std::string_view::npos) break;
    block.remove_prefix(end + 1);
  }
  if (!found) return std::unexpected(HomeVariable::missing);
  return *found;
}

}  // namespace

MacOSProcessIdentityInspector::MacOSProcessIdentityInspector()
    : MacOSProcessIdentityInspector(std::make_shared<ProcProcessTable>()) {}

MacOSProcessIdentityInspector::MacOSProcessIdentityInspector(std::shared_ptr<const ProcessTable> processes)
    : processes_(std::move(processes)) {}

std::expected<bool, VadedAppServerFailure> MacOSProcessIdentityInspector::hasEngineUsingHome(
    const std::filesystem::path& home) const {
  const auto entries = processes_->processesOfUser(::geteuid());
  if (!entries) return std::unexpected(VadedAppServerFailure::ownershipProcessListFailed(entries.error().errorNumber));
  for (const ProcessTableEntry& entry : *entries) {
    if (entry.zombie || !isAppServerName(entry.shortName)) continue;
    if (!processUsesDifferentHome(entry.processIdentifier, home)) return true;
  }
  return false;
}

bool MacOSProcessIdentityInspector::processUsesDifferentHome(pid_t process, const std::filesystem::path& home) const {
  const auto block = processes_->environmentBlock(process);
  if (!block) return block.error() == EnvironmentBlockUnavailable::processGone;
  const auto value = homeVariable(*block);
  if (!value || !value->starts_with('/') || !foundation::text::isValidUTF8(*value)) return false;
  struct stat used {};
  struct stat ours {};
  if (::stat(std::string(*value).c_str(), &used) != 0 || ::stat(home.c_str(), &ours) != 0) return false;
  return used.st_dev != ours.st_dev || used.st_ino != ours.st_ino;
}

}  // namespace wayfern
