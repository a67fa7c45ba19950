#pragma once
// The name of a permission profile the agent runtime defines. Names of the runtime's built-in
// profiles begin with ":".
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/json/json_coding.hpp"
#include "foundation/values/typed_id.hpp"

namespace wayfern {

struct AgentModeResolutionFailure;

// Built-in profiles the fixed agent modes run under.
inline constexpr std::string_view kWorkspacePermissionProfileName = ":workspace";
inline constexpr std::string_view kDangerFullAccessPermissionProfileName = ":danger-full-access";

// Only `initValidatingName` checks the name rule; a stored name is taken as it was stored, and the
// runtime judges whether it names a profile.
struct AgentPermissionProfileID : foundation::TypedID<AgentPermissionProfileID, std::string> {
  static constexpr std::size_t kMaximumUTF8Bytes = 256;

  // Not empty, at most 256 UTF-8 bytes, no control or format character; kept unchanged.
  // Fails with `invalidPermissionProfileID`.
  static std::expected<AgentPermissionProfileID, AgentModeResolutionFailure> initValidatingName(std::string_view name);
};

// Stored on its own as {"rawValue": name}.
foundation::Json toJSON(const AgentPermissionProfileID& id);
foundation::Decoded<AgentPermissionProfileID> fromJSON(const foundation::Json& json,
                                                       foundation::JsonTag<AgentPermissionProfileID>);

}  // namespace wayfern

// The failure type carries profile names itself, so it can only be completed after them.
#include "app/shared_values/agent_mode_resolution_failure.hpp"
