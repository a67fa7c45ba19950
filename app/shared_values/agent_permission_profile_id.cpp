#include "app/shared_values/agent_permission_profile_id.hpp"

#include "foundation/json/json_record.hpp"
#include "foundation/text/validated_text.hpp"

namespace wayfern {

std::expected<AgentPermissionProfileID, AgentModeResolutionFailure> AgentPermissionProfileID::initValidatingName(
    std::string_view name) {
  if (!foundation::text::obeysTextRule(name, kMaximumUTF8Bytes)) {
    return std::unexpected(AgentModeResolutionFailure::invalidPermissionProfileID());
  }
  return AgentPermissionProfileID{std::string(name)};
}

FOUNDATION_JSON_RECORD_OUT_OF_LINE(AgentPermissionProfileID, rawValue)

}  // namespace wayfern
