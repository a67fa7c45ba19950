#include "app/conversation/history_catalog/agent_workspace_provisioner.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "app/agent_runtime/history_projection/conversation_history_application_identifier.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {
namespace {

constexpr ::mode_t kPrivateFolderMode = 0700;
constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

using ProvisionerFailure = AgentWorkspaceProvisionerFailure;

// Makes `name` inside the open folder (0700 when new) and opens it, refusing a symbolic link.
std::expected<foundation::UniqueDescriptor, ProvisionerFailure> makePrivateFolderAt(int parent, const char* name) {
  if (::mkdirat(parent, name, kPrivateFolderMode) != 0 && errno != EEXIST) {
    return std::unexpected(ProvisionerFailure::directoryCreationFailed(errno));
  }
  foundation::UniqueDescriptor folder(::openat(parent, name, kFolderOpenFlags));
  if (!folder.isOpen()) return std::unexpected(ProvisionerFailure::directoryCreationFailed(errno));
  return folder;
}

// The root, made 0700 when missing; the folders above it are made with the default mode.
std::expected<foundation::UniqueDescriptor, ProvisionerFailure> openRoot(const std::filesystem::path& root) {
  std::error_code error;
  std::filesystem::create_directories(root.parent_path(), error);
  if (error) return std::unexpected(ProvisionerFailure::directoryCreationFailed(error.value()));
  foundation::UniqueDescriptor parent(::open(root.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent.isOpen()) return std::unexpected(ProvisionerFailure::directoryCreationFailed(errno));
  return makePrivateFolderAt(parent.get(), root.filename().c_str());
}

}  // namespace

std::expected<std::filesystem::path, ProvisionerFailure> AgentWorkspaceProvisioner::provisionWorkspace(
    std::string_view bundleIdentifier, const AgentWorkspaceID& workspace) const {
  if (!ConversationHistoryApplicationIdentifier::init(bundleIdentifier)) {
    return std::unexpected(ProvisionerFailure::bundleIdentifierInvalid(std::string(bundleIdentifier)));
  }
  const std::string application(bundleIdentifier);
  const std::string workspaceName = workspace.directoryName();
  auto root = openRoot(root_);
  if (!root) return std::unexpected(std::move(root).error());
  auto applicationFolder = makePrivateFolderAt(root->get(), application.c_str());
  if (!applicationFolder) return std::unexpected(std::move(applicationFolder).error());
  auto workspaceFolder = makePrivateFolderAt(applicationFolder->get(), workspaceName.c_str());
  if (!workspaceFolder) return std::unexpected(std::move(workspaceFolder).error());
  return root_ / application / workspaceName;
}

AgentWorkspaceRemoval AgentWorkspaceProvisioner::removeEmptyWorkspace(std::string_view bundleIdentifier,
                                                                     const AgentWorkspaceID& workspace) const {
  using Outcome = AgentWorkspaceRemoval::Outcome;
  if (!ConversationHistoryApplicationIdentifier::init(bundleIdentifier)) return {Outcome::failed, EINVAL};
  const auto absentOrFailed = [](int error) -> AgentWorkspaceRemoval {
    return error == ENOENT ? AgentWorkspaceRemoval{Outcome::absent} : AgentWorkspaceRemoval{Outcome::failed, error};
  };
  foundation::UniqueDescriptor root(::open(root_.c_str(), kFolderOpenFlags));
  if (!root.isOpen()) return absentOrFailed(errno);
  const std::string application(bundleIdentifier);
  foundation::UniqueDescriptor applicationFolder(::openat(root.get(), application.c_str(), kFolderOpenFlags));
  if (!applicationFolder.isOpen()) return absentOrFailed(errno);
  // Removing a directory never follows a link in its place: a link there is refused with ENOTDIR.
  if (::unlinkat(applicationFolder.get(), workspace.directoryName().c_str(), AT_REMOVEDIR) == 0) return {Outcome::removed};
  const int error = errno;
  if (error == ENOTEMPTY || error == EEXIST) return {Outcome::keptNotEmpty};
  return absentOrFailed(error);
}

}  // namespace wayfern
