#include "app/shared_values/thread_permission_recovery_snapshot.hpp"

#include <string_view>
#include <vector>

namespace wayfern {
namespace {

// The path as a location reports it: trailing slashes dropped, except for the root itself.
std::string pathForm(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Removes "." segments and resolves ".." segments by text alone; symbolic links are not followed,
// and ".." at the root stays at the root.
std::string lexicallyStandardized(std::string_view path) {
  const bool absolute = path.starts_with('/');
  std::vector<std::string_view> segments;
  std::size_t start = absolute ? 1 : 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty() && segments.back() != "..") {
        segments.pop_back();
      } else if (!absolute) {
        segments.push_back(segment);
      }
    } else if (segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t index = 0; index < segments.size(); ++index) {
    if (index > 0) result += '/';
    result += segments[index];
  }
  return result;
}

}  // namespace

std::expected<ThreadPermissionRecoverySnapshot, ThreadPermissionRecoveryValidationFailure>
ThreadPermissionRecoverySnapshot::initValidating(ThreadID threadID, const WorkspaceLocation& workspace,
                                                 ResolvedPermissionConfiguration configuration) {
  const std::string* path = workspace.filePath();
  if (!path) return std::unexpected(ThreadPermissionRecoveryValidationFailure::workspacePathInvalid);
  std::string standardized = pathForm(lexicallyStandardized(*path));
  if (!standardized.starts_with('/')) {
    return std::unexpected(ThreadPermissionRecoveryValidationFailure::workspacePathInvalid);
  }
  // A path that needed standardizing is refused rather than silently rewritten.
  if (standardized != pathForm(*path)) {
    return std::unexpected(ThreadPermissionRecoveryValidationFailure::workspacePathInvalid);
  }
  if (auto valid = validateConfiguration(configuration); !valid) return std::unexpected(valid.error());
  return ThreadPermissionRecoverySnapshot(std::move(threadID), std::move(standardized), std::move(configuration));
}

std::expected<void, ThreadPermissionRecoveryValidationFailure> ThreadPermissionRecoverySnapshot::validateConfiguration(
    const ResolvedPermissionConfiguration& configuration) {
  if (!isConsistentPermissionConfiguration(configuration)) {
    return std::unexpected(ThreadPermissionRecoveryValidationFailure::permissionConfigurationInvalid);
  }
  return {};
}

foundation::Json toJSON(const ThreadPermissionRecoverySnapshot& snapshot) {
  return foundation::JsonObjectWriter()
      .set("threadID", snapshot.threadID())
      .set("workspacePath", snapshot.workspacePath())
      .set("configuration", snapshot.configuration())
      .done();
}

foundation::Decoded<ThreadPermissionRecoverySnapshot> fromJSON(const foundation::Json& json,
                                                               foundation::JsonTag<ThreadPermissionRecoverySnapshot>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(threadID, reader.required<ThreadID>("threadID"));
  FOUNDATION_TRY(workspacePath, reader.required<std::string>("workspacePath"));
  FOUNDATION_TRY(configuration, reader.required<ResolvedPermissionConfiguration>("configuration"));
  return ThreadPermissionRecoverySnapshot(std::move(threadID), std::move(workspacePath), std::move(configuration));
}

}  // namespace wayfern
