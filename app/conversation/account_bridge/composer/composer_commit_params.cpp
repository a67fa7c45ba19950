#include "app/conversation/account_bridge/composer/composer_commit_params.hpp"

#include "app/conversation/first_message/permissions/permission_configuration_encoding.hpp"

namespace wayfern {

std::optional<LastAcceptedComposerConfiguration> decodeComposerConfiguration(const VadedJSONValue& params) {
  const auto* object = params.ifObject();
  if (!object || object->empty()) return std::nullopt;
  const auto* modelRouteID = params.findString("modelRouteID");
  const auto* modelCatalogRevision = params.findString("modelCatalogRevision");
  const auto* effort = params.findString("effort");
  if (!modelRouteID || !modelCatalogRevision || !effort) return std::nullopt;
  return decodeComposerConfiguration(*object, *modelRouteID, *modelCatalogRevision, *effort);
}

std::optional<ComposerModelPreference> decodeComposerModelPreference(const VadedJSONValue& params) {
  const auto* object = params.ifObject();
  if (!object || object->size() != 2) return std::nullopt;
  const auto* effort = params.findString("effort");
  const auto* modelRouteID = params.findString("modelRouteID");
  if (!effort || !modelRouteID) return std::nullopt;
  return ComposerModelPreference{*modelRouteID, *effort};
}

std::optional<AgentModeSelection> decodeComposerAgentModePreference(const VadedJSONValue& params) {
  const auto* object = params.ifObject();
  if (!object) return std::nullopt;
  auto configuration = decodePermissionConfiguration(*object);
  if (!configuration) return std::nullopt;
  return std::move(configuration->selection);
}

}  // namespace wayfern
