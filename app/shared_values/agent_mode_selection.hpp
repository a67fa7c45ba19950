#pragma once
// The agent mode the user picks in a conversation's composer.
#include <optional>
#include <string_view>

#include "app/shared_values/agent_permission_profile_id.hpp"
#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class AgentModeSelection {
 public:
  // Stored as the case name: "requestApproval", "approveForMe", ...
  FOUNDATION_NAMED_NESTED_ENUM(Kind,
    requestApproval,
    approveForMe,
    fullAccess,
    customConfiguration,
    namedPermissionProfile,
    legacyPermissionProfile
  );

  static AgentModeSelection requestApproval() { return AgentModeSelection(Kind::requestApproval, std::nullopt); }
  static AgentModeSelection approveForMe() { return AgentModeSelection(Kind::approveForMe, std::nullopt); }
  static AgentModeSelection fullAccess() { return AgentModeSelection(Kind::fullAccess, std::nullopt); }
  static AgentModeSelection customConfiguration() { return AgentModeSelection(Kind::customConfiguration, std::nullopt); }
  static AgentModeSelection namedPermissionProfile(AgentPermissionProfileID profile) {
    return AgentModeSelection(Kind::namedPermissionProfile, std::move(profile));
  }
  static AgentModeSelection legacyPermissionProfile(AgentPermissionProfileID profile) {
    return AgentModeSelection(Kind::legacyPermissionProfile, std::move(profile));
  }

  Kind kind() const { return kind_; }
  // The profile of the two profile cases; nullptr for the four fixed modes.
  const AgentPermissionProfileID* permissionProfile() const { return profile_ ? &*profile_ : nullptr; }

  // A named and a legacy selection of the same profile are different selections.
  friend bool operator==(const AgentModeSelection&, const AgentModeSelection&) = default;

 private:
  AgentModeSelection(Kind kind, std::optional<AgentPermissionProfileID> profile)
      : kind_(kind), profile_(std::move(profile)) {}
  Kind kind_;
  std::optional<AgentPermissionProfileID> profile_;
};

std::string_view rawValue(AgentModeSelection::Kind kind);
foundation::Json toJSON(AgentModeSelection::Kind kind);
foundation::Decoded<AgentModeSelection::Kind> fromJSON(const foundation::Json& json,
                                                       foundation::JsonTag<AgentModeSelection::Kind>);

// Stored as {"kind": ..., "permissionProfileID": name}, the name only for the profile cases.
// Reading validates that name as a profile name; other members are ignored.
foundation::Json toJSON(const AgentModeSelection& selection);
foundation::Decoded<AgentModeSelection> fromJSON(const foundation::Json& json, foundation::JsonTag<AgentModeSelection>);

}  // namespace wayfern
