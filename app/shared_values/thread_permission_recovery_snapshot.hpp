#pragma once
// What the application remembers of one agent runtime thread so that later requests for it carry
// the same workspace, sandbox and approval settings.
#include <expected>
#include <optional>
#include <string>

#include "app/shared_values/resolved_permission_configuration.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {

enum class ThreadPermissionRecoveryValidationFailure { workspacePathInvalid, permissionConfigurationInvalid };

// Where a thread works, as far as the snapshot cares: a file location with its path, or a location
// of any other kind (a web address, say), which can never be a workspace.
class WorkspaceLocation {
 public:
  static WorkspaceLocation file(std::string path) { return WorkspaceLocation(std::move(path)); }
  static WorkspaceLocation nonFile() { return WorkspaceLocation(std::nullopt); }

  // The path of a file location; nullptr otherwise.
  const std::string* filePath() const { return filePath_ ? &*filePath_ : nullptr; }

 private:
  explicit WorkspaceLocation(std::optional<std::string> filePath) : filePath_(std::move(filePath)) {}
  std::optional<std::string> filePath_;
};

class ThreadPermissionRecoverySnapshot {
 public:
  // Accepts only an absolute file path that is already standard ("." and ".." segments are refused,
  // not resolved; a trailing slash is dropped) and a configuration that passes
  // `validateConfiguration`. Path problems are reported first.
  static std::expected<ThreadPermissionRecoverySnapshot, ThreadPermissionRecoveryValidationFailure> initValidating(
      ThreadID threadID, const WorkspaceLocation& workspace, ResolvedPermissionConfiguration configuration);

  // The consistency rule of permission configurations, as a failing check.
  static std::expected<void, ThreadPermissionRecoveryValidationFailure> validateConfiguration(
      const ResolvedPermissionConfiguration& configuration);

  const ThreadID& threadID() const { return threadID_; }
  const std::string& workspacePath() const { return workspacePath_; }
  const ResolvedPermissionConfiguration& configuration() const { return configuration_; }
  friend bool operator==(const ThreadPermissionRecoverySnapshot&, const ThreadPermissionRecoverySnapshot&) = default;

  // Decoding takes the stored values without the checks above; the settings validation runs them.
  friend foundation::Decoded<ThreadPermissionRecoverySnapshot> fromJSON(
      const foundation::Json& json, foundation::JsonTag<ThreadPermissionRecoverySnapshot>);

 private:
  ThreadPermissionRecoverySnapshot(ThreadID threadID, std::string workspacePath,
                                   ResolvedPermissionConfiguration configuration)
      : threadID_(std::move(threadID)),
        workspacePath_(std::move(workspacePath)),
        configuration_(std::move(configuration)) {}
  ThreadID threadID_;
  std::string workspacePath_;
  ResolvedPermissionConfiguration configuration_;
};

// {"threadID": ..., "workspacePath": ..., "configuration": ...}, all required.
foundation::Json toJSON(const ThreadPermissionRecoverySnapshot& snapshot);
foundation::Decoded<ThreadPermissionRecoverySnapshot> fromJSON(const foundation::Json& json,
                                                               foundation::JsonTag<ThreadPermissionRecoverySnapshot>);

}  // namespace wayfern
