#include "app/conversation/first_message/permissions/thread_permission_recovery.hpp"

#include <utility>

#include "app/agent_runtime/process/launch/standardized_file_path.hpp"
#include "app/conversation/first_message/permissions/permission_configuration_encoding.hpp"

namespace wayfern {

std::optional<ThreadPermissionRecoverySnapshot> makeThreadPermissionRecoverySnapshot(
    const std::optional<ThreadID>& threadID, const std::optional<std::string>& workspacePath,
    const ResolvedPermissionConfiguration& configuration) {
  if (!threadID || !workspacePath || !workspacePath->starts_with('/')) return std::nullopt;
  std::string path = *workspacePath;
  // A directory location may end in one slash; every other irregularity is refused, not resolved.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  if (standardizedFilePath(path) != path) return std::nullopt;
  auto snapshot = ThreadPermissionRecoverySnapshot::initValidating(*threadID, WorkspaceLocation::file(path),
                                                                   configuration);
  if (!snapshot) return std::nullopt;
  return std::move(*snapshot);
}

std::optional<foundation::Json> applyPermissionRecovery(const foundation::Json& resumeParams,
                                                        const std::optional<ThreadPermissionRecoverySnapshot>& snapshot) {
  const auto* object = resumeParams.ifObject();
  if (!object) return std::nullopt;
  for (const auto key : kApplicationOwnedResumeKeys) {
    if (object->contains(key)) return std::nullopt;
  }
  if (!snapshot) return resumeParams;
  auto params = *object;
  for (auto& [key, value] : threadLevelPermissionParams(snapshot->workspacePath(), snapshot->configuration())) {
    params[key] = std::move(value);
  }
  return foundation::Json(std::move(params));
}

}  // namespace wayfern
