#include "app/shared_values/agent_permission_profile_id.hpp"

#include "foundation/text/validated_text.hpp"

namespace wayfern {

std::expected<AgentPermissionProfileID, AgentModeResolutionFailure> AgentPermissionProfileID::initValidatingName(
    std::string_view name) {
  if (!foundation::text::obeysTextRule(name, kMaximumUTF8Bytes)) {
    return std::unexpected(AgentModeResolutionFailure::invalidPermissionProfileID());
  }
  return AgentPermissionProfileID{std::string(name)};
}

foundation::Json toJSON(const AgentPermissionProfileID& id) {
  return foundation::JsonObjectWriter().set("rawValue", id.rawValue).done();
}

foundation::Decoded<AgentPermissionProfileID> fromJSON(const foundation::Json& json,
                                                       foundation::JsonTag<AgentPermissionProfileID>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(name, reader.required<std::string>("rawValue"));
  return AgentPermissionProfileID{std::move(name)};
}

}  // namespace wayfern
