#pragma once
// The sandbox a thread runs in: either a permission profile the runtime defines, or a policy the
// application spells out itself.
#include <string>
#include <variant>
#include <vector>

#include "app/shared_values/agent_permission_profile_id.hpp"
#include "app/shared_values/agent_permission_vocabulary.hpp"
#include "foundation/json/json_record.hpp"

namespace wayfern {

struct AgentWorkspaceWriteSandboxPolicy {
  std::vector<std::string> writableRoots;  // directories the agent may write
  bool networkAccess = false;
  bool excludeTmpdirEnvVar = false;  // the TMPDIR directory is not writable
  bool excludeSlashTmp = false;      // /tmp is not writable
  friend bool operator==(const AgentWorkspaceWriteSandboxPolicy&, const AgentWorkspaceWriteSandboxPolicy&) = default;
};
FOUNDATION_JSON_RECORD(AgentWorkspaceWriteSandboxPolicy, writableRoots, networkAccess, excludeTmpdirEnvVar, excludeSlashTmp)


// A policy stated directly; each case matches the sandbox mode of the same name.
class AgentDirectSandboxPolicy {
 public:
  struct ReadOnly {
    bool networkAccess = false;
    friend bool operator==(const ReadOnly&, const ReadOnly&) = default;
  };
  struct DangerFullAccess {
    friend bool operator==(const DangerFullAccess&, const DangerFullAccess&) = default;
  };
  using Value = std::variant<ReadOnly, AgentWorkspaceWriteSandboxPolicy, DangerFullAccess>;

  static AgentDirectSandboxPolicy readOnly(bool networkAccess) { return AgentDirectSandboxPolicy(ReadOnly{networkAccess}); }
  static AgentDirectSandboxPolicy workspaceWrite(AgentWorkspaceWriteSandboxPolicy policy) {
    return AgentDirectSandboxPolicy(std::move(policy));
  }
  static AgentDirectSandboxPolicy dangerFullAccess() { return AgentDirectSandboxPolicy(DangerFullAccess{}); }

  const Value& value() const { return value_; }
  AgentSandboxMode sandboxMode() const;
  friend bool operator==(const AgentDirectSandboxPolicy&, const AgentDirectSandboxPolicy&) = default;

 private:
  explicit AgentDirectSandboxPolicy(Value value) : value_(std::move(value)) {}
  Value value_;
};

class AgentPermissionSandboxSelection {
 public:
  using Value = std::variant<AgentPermissionProfileID, AgentDirectSandboxPolicy>;

  static AgentPermissionSandboxSelection permissionProfile(AgentPermissionProfileID profile) {
    return AgentPermissionSandboxSelection(std::move(profile));
  }
  static AgentPermissionSandboxSelection direct(AgentDirectSandboxPolicy policy) {
    return AgentPermissionSandboxSelection(std::move(policy));
  }

  const Value& value() const { return value_; }
  // The payload of the case, or nullptr for the other case.
  const AgentPermissionProfileID* ifPermissionProfile() const { return std::get_if<AgentPermissionProfileID>(&value_); }
  const AgentDirectSandboxPolicy* ifDirect() const { return std::get_if<AgentDirectSandboxPolicy>(&value_); }
  friend bool operator==(const AgentPermissionSandboxSelection&, const AgentPermissionSandboxSelection&) = default;

 private:
  explicit AgentPermissionSandboxSelection(Value value) : value_(std::move(value)) {}
  Value value_;
};

// Stored forms: the workspace-write policy as a plain record; the two variants as one-member
// objects named after their case ({"readOnly": {"networkAccess": b}}, {"workspaceWrite": {"_0": ...}},
// {"dangerFullAccess": {}}, {"permissionProfile": {"_0": {"rawValue": name}}}, {"direct": {"_0": ...}}).
foundation::Json toJSON(const AgentDirectSandboxPolicy& policy);
foundation::Json toJSON(const AgentPermissionSandboxSelection& selection);
foundation::Decoded<AgentDirectSandboxPolicy> fromJSON(const foundation::Json& json,
                                                       foundation::JsonTag<AgentDirectSandboxPolicy>);
foundation::Decoded<AgentPermissionSandboxSelection> fromJSON(const foundation::Json& json,
                                                              foundation::JsonTag<AgentPermissionSandboxSelection>);

}  // namespace wayfern
