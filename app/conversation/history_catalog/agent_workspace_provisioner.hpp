#pragma once
// Creates the workspace folder of a new conversation for an application: root / bundle identifier /
// workspace identifier. Every folder it makes is private to the user (0700), and no component may be
// a symbolic link, so a planted link cannot move a workspace outside the root. It also removes the
// folder of a conversation that went without a thread, when nothing was put in it.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/shared_values/agent_workspace_id.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class AgentWorkspaceProvisionerFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, bundleIdentifierInvalid, directoryCreationFailed);

  static AgentWorkspaceProvisionerFailure bundleIdentifierInvalid(std::string bundleIdentifier) {
    return {Case::bundleIdentifierInvalid, std::move(bundleIdentifier), 0};
  }
  static AgentWorkspaceProvisionerFailure directoryCreationFailed(std::int64_t code) {
    return {Case::directoryCreationFailed, {}, code};
  }
  Case kind() const { return kind_; }
  const std::string& bundleIdentifier() const { return bundleIdentifier_; }
  std::int64_t code() const { return code_; }  // errno of the failed creation
  friend bool operator==(const AgentWorkspaceProvisionerFailure&, const AgentWorkspaceProvisionerFailure&) = default;

 private:
  AgentWorkspaceProvisionerFailure(Case kind, std::string bundleIdentifier, std::int64_t code)
      : kind_(kind), bundleIdentifier_(std::move(bundleIdentifier)), code_(code) {}
  Case kind_;
  std::string bundleIdentifier_;
  std::int64_t code_;
};

// What became of a workspace folder asked to go: `failed` carries the system's error number.
struct AgentWorkspaceRemoval {
  FOUNDATION_NAMED_NESTED_ENUM(Outcome, removed, absent, keptNotEmpty, failed);
  Outcome outcome;
  int errorNumber = 0;
  friend bool operator==(const AgentWorkspaceRemoval&, const AgentWorkspaceRemoval&) = default;
};

class AgentWorkspaceProvisioner {
 public:
  // A root named with a trailing separator is the same folder: its last component is its name.
  explicit AgentWorkspaceProvisioner(std::filesystem::path root)
      : root_(root.has_filename() ? std::move(root) : root.parent_path()) {}

  // The workspace folder, created when missing; an existing folder is returned as it is. The bundle
  // identifier obeys the application identifier rule; nothing is touched when it does not.
  std::expected<std::filesystem::path, AgentWorkspaceProvisionerFailure> provisionWorkspace(
      std::string_view bundleIdentifier, const AgentWorkspaceID& workspace) const;

  // Removes the workspace folder when it is empty; one holding anything (work the agent did) stays, and no
  // symbolic link is followed on the way. The application folder stays too.
  AgentWorkspaceRemoval removeEmptyWorkspace(std::string_view bundleIdentifier, const AgentWorkspaceID& workspace) const;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace wayfern
