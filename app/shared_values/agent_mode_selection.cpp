#include "app/shared_values/agent_mode_selection.hpp"

#include <string>

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

using Kind = AgentModeSelection::Kind;

constexpr std::string_view kProfileKey = "permissionProfileID";

}  // namespace

std::string_view rawValue(Kind kind) { return foundation::caseName(kind); }

foundation::Json toJSON(Kind kind) { return foundation::Json(std::string(rawValue(kind))); }

foundation::Decoded<Kind> fromJSON(const foundation::Json& json, foundation::JsonTag<Kind>) {
  return foundation::decodeStringEnum<Kind>(json, "AgentModeSelection.Kind");
}

foundation::Json toJSON(const AgentModeSelection& selection) {
  foundation::JsonObjectWriter writer;
  writer.set("kind", selection.kind());
  if (const auto* profile = selection.permissionProfile()) writer.set(std::string(kProfileKey), profile->rawValue);
  return std::move(writer).done();
}

foundation::Decoded<AgentModeSelection> fromJSON(const foundation::Json& json, foundation::JsonTag<AgentModeSelection>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(kind, reader.required<Kind>("kind"));
  switch (kind) {
    case Kind::requestApproval: return AgentModeSelection::requestApproval();
    case Kind::approveForMe: return AgentModeSelection::approveForMe();
    case Kind::fullAccess: return AgentModeSelection::fullAccess();
    case Kind::customConfiguration: return AgentModeSelection::customConfiguration();
    case Kind::namedPermissionProfile:
    case Kind::legacyPermissionProfile: break;
  }
  FOUNDATION_TRY(name, reader.required<std::string>(kProfileKey));
  auto profile = AgentPermissionProfileID::initValidatingName(name);
  if (!profile) {
    return std::unexpected(foundation::insideKey(foundation::dataCorrupted("Invalid permission profile ID"), kProfileKey));
  }
  if (kind == Kind::namedPermissionProfile) return AgentModeSelection::namedPermissionProfile(std::move(*profile));
  return AgentModeSelection::legacyPermissionProfile(std::move(*profile));
}

}  // namespace wayfern
