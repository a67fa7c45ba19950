#include "app/conversation/account_bridge/observations/product_state_payload.hpp"

#include "app/conversation/first_message/permissions/permission_configuration_encoding.hpp"
#include "foundation/text/failure_text.hpp"

namespace wayfern {
namespace {

foundation::JsonArray textArray(const std::vector<std::string>& texts) {
  return foundation::JsonArray(texts.begin(), texts.end());
}

std::string catalogFailureCode(const CorvaneModelCatalogServiceFailure& failure) {
  switch (failure.kind()) {
    case CorvaneModelCatalogServiceFailure::Case::bundledCatalog: return "corvaneBundledModelCatalogLoadFailure";
    case CorvaneModelCatalogServiceFailure::Case::projection: return "corvaneModelCatalogProjectionFailure";
  }
  return "corvaneModelCatalogProjectionFailure";
}

void merge(foundation::JsonObject& into, foundation::JsonObject from) {
  for (auto& [name, value] : from) into.insert_or_assign(name, std::move(value));
}

}  // namespace

ProductCatalogStatus ProductCatalogStatus::of(const CorvaneModelCatalogState& state) {
  if (const auto* ready = std::get_if<CorvaneModelCatalogState::Ready>(&state.value)) {
    return {"ready", ready->catalog, std::nullopt};
  }
  if (const auto* failed = std::get_if<CorvaneModelCatalogState::LoadFailed>(&state.value)) {
    return {"unavailable", std::nullopt, catalogFailureCode(failed->failure)};
  }
  return {"idle", std::nullopt, std::nullopt};
}

ProductCatalogStatus ProductCatalogStatus::of(CorvaneModelCatalogCompositionFailure failure) {
  switch (failure) {
    case CorvaneModelCatalogCompositionFailure::resourceRootUnavailable:
      return {"unavailable", std::nullopt, "corvaneModelCatalogResourceRootUnavailable"};
    case CorvaneModelCatalogCompositionFailure::environmentUnavailable:
      return {"unavailable", std::nullopt, "corvaneModelCatalogEnvironmentUnavailable"};
  }
  return {"unavailable", std::nullopt, "corvaneModelCatalogEnvironmentUnavailable"};
}

foundation::Json encodeModelCatalog(const CorvaneModelCatalog& catalog) {
  foundation::JsonArray providers;
  providers.reserve(catalog.providers.size());
  for (const auto& provider : catalog.providers) providers.push_back(encodeModelProvider(provider));
  return foundation::JsonObject{{"revision", catalog.revision},
                                {"providers", std::move(providers)},
                                {"allowedRouteIDs", textArray(catalog.allowedRouteIDs)}};
}

foundation::Json encodeModelProvider(const CorvaneModelProvider& provider) {
  foundation::JsonArray routes;
  routes.reserve(provider.routes.size());
  for (const auto& route : provider.routes) routes.push_back(encodeModelRoute(route));
  return foundation::JsonObject{{"id", provider.id}, {"displayName", provider.displayName}, {"routes", std::move(routes)}};
}

foundation::Json encodeModelRoute(const CorvaneModelRoute& route) {
  foundation::JsonArray levels;
  levels.reserve(route.supportedReasoningLevels.size());
  for (const auto& level : route.supportedReasoningLevels) {
    levels.push_back(foundation::JsonObject{{"effort", level.effort}, {"description", level.description}});
  }
  const auto& compatibility = route.agentCompatibility;
  foundation::Json reason = compatibility.reason ? foundation::Json(foundation::caseName(*compatibility.reason))
                                                 : foundation::Json(nullptr);
  return foundation::JsonObject{
      {"id", route.id},
      {"wireModelID", route.wireModelID},
      {"apiFormat", rawValue(route.apiFormat)},
      {"displayName", route.displayName},
      {"description", route.description},
      {"displayOrder", route.displayOrder},
      {"contextWindow", route.contextWindow},
      {"maxContextWindow", route.maxContextWindow},
      {"effectiveContextWindowPercent", route.effectiveContextWindowPercent},
      {"inputModalities", textArray(route.inputModalities)},
      {"supportsParallelToolCalls", route.supportsParallelToolCalls},
      {"supportsReasoningSummaries", route.supportsReasoningSummaries},
      {"webSearchToolType", route.webSearchToolType},
      {"supportsSearchTool", route.supportsSearchTool},
      {"defaultReasoningLevel", route.defaultReasoningLevel},
      {"supportedReasoningLevels", std::move(levels)},
      {"agentCompatibility", foundation::JsonObject{{"status", foundation::caseName(compatibility.status)},
                                                    {"reason", std::move(reason)}}}};
}

foundation::JsonObject encodeComposerSettingsSnapshot(const WayfernSettingsSnapshot& snapshot) {
  const auto& values = snapshot.values;
  foundation::JsonObject fields{{"settingsRevision", std::to_string(snapshot.revision.rawValue)}};
  if (values.lastAcceptedComposerConfiguration) {
    fields.insert_or_assign("composerConfiguration", encodeComposerConfiguration(*values.lastAcceptedComposerConfiguration));
  }
  if (values.preferredComposerReasoningEffort) {
    fields.insert_or_assign("preferredReasoningEffort", *values.preferredComposerReasoningEffort);
  }
  if (values.preferredComposerModelRouteID) {
    fields.insert_or_assign("preferredModelRouteID", *values.preferredComposerModelRouteID);
  }
  if (values.preferredComposerAgentMode) {
    fields.insert_or_assign("preferredAgentModeKey", agentModeWireForm(*values.preferredComposerAgentMode));
  }
  return fields;
}

foundation::JsonObject composerSettingsFields(const WayfernSettingsState& state) {
  foundation::JsonObject fields;
  if (const auto* snapshot = state.baseSnapshot()) fields = encodeComposerSettingsSnapshot(*snapshot);
  if (const auto* failure = state.failure()) fields.insert_or_assign("settingsFailure", std::string(failure->code()));
  return fields;
}

foundation::JsonObject unavailableSettingsFields(const WayfernSettingsCompositionFailure& failure) {
  return {{"settingsFailure", foundation::FailureText(failure.kind).integer("code", failure.location.code).plain()}};
}

foundation::Json makeProductStatePayload(const ProductCatalogStatus& catalog,
                                         CorvaneModelServiceCredentialOwnership ownership,
                                         foundation::JsonObject composerFields, foundation::JsonObject accountFields) {
  foundation::JsonObject message{{"type", "productState"},
                                 {"status", catalog.status},
                                 {"modelServiceCredentialOwnership", rawValue(ownership)}};
  if (catalog.catalog) message.insert_or_assign("catalog", encodeModelCatalog(*catalog.catalog));
  if (catalog.failure) message.insert_or_assign("failure", *catalog.failure);
  merge(message, std::move(composerFields));
  merge(message, std::move(accountFields));
  return message;
}

}  // namespace wayfern
