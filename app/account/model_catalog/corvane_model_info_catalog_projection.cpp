// Projection of the model information catalog into the model catalog, and its revision fingerprint.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "app/account/model_catalog/corvane_model_catalog.hpp"
#include "app/account/model_catalog/corvane_model_display_provider.hpp"
#include "app/account/model_catalog/corvane_model_info_catalog.hpp"
#include "app/account/model_catalog/finder_order.hpp"
#include "foundation/crypto/sha256.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kProjectionSchemaTag = "2026-09-08.model-specific-reasoning.1";
constexpr std::int64_t kProjectedEffectiveContextWindowPercent = 95;
constexpr std::string_view kProjectedWebSearchToolType = "text";

CorvaneModelRoute projectedRoute(const CorvaneModelInfo& model, std::int64_t displayOrder,
                                 const std::set<std::string>& toolDiscoveryModels) {
  auto resolution = CorvaneAgentModelCompatibilityResolution::resolve(model);
  const bool supported = resolution.compatibility.status == WayfernAgentModelCompatibilityStatus::supported;
  return CorvaneModelRoute{model.requestName,
                           model.requestName,
                           model.apiType,
                           model.displayName,
                           model.description,
                           displayOrder,
                           model.contextWindow,
                           model.contextWindow,
                           kProjectedEffectiveContextWindowPercent,
                           model.modelAttributes.input,
                           supported,
                           supported,
                           std::string(kProjectedWebSearchToolType),
                           toolDiscoveryModels.contains(model.requestName),
                           std::move(resolution.defaultReasoningLevel),
                           std::move(resolution.supportedReasoningLevels),
                           resolution.compatibility};
}

}  // namespace

std::vector<std::string> CorvaneModelInfo::fingerprintLines() const {
  std::vector<std::string> inputs = modelAttributes.input;
  std::sort(inputs.begin(), inputs.end());
  std::string joinedInputs;
  for (const auto& input : inputs) {
    if (!joinedInputs.empty()) joinedInputs += ',';
    joinedInputs += input;
  }
  return {name,
          requestName,
          displayName,
          description,
          std::string(rawValue(apiType)),
          std::to_string(contextWindow),
          maxOutput ? std::to_string(*maxOutput) : std::string("unknown"),
          std::move(joinedInputs),
          modelAttributes.reasoning ? "true" : "false"};
}

std::string CorvaneModelInfoCatalog::fingerprintRevision() const {
  foundation::Sha256 digest;
  digest.update(kProjectionSchemaTag);
  const auto addLine = [&digest](std::string_view line) {
    digest.update("\n");
    digest.update(line);
  };
  addLine(autoReviewModelRequestName);
  addLine(memoryExtractionModelRequestName);
  addLine(memoryConsolidationModelRequestName);
  for (const auto& model : data) {
    for (const auto& line : model.fingerprintLines()) addLine(line);
  }
  return "corvane-" + foundation::lowercaseHex(digest.finish());
}

std::expected<CorvaneModelCatalog, CorvaneModelCatalogValidationFailure> CorvaneModelInfoCatalog::project(
    const std::set<std::string>& toolDiscoveryModels) const {
  std::vector<CorvaneModelProvider> providers;
  std::unordered_map<CorvaneModelDisplayProvider, std::size_t> providerIndex;
  std::vector<std::string> allowedRouteIDs;
  for (std::size_t position = 0; position < data.size(); ++position) {
    auto route = projectedRoute(data[position], static_cast<std::int64_t>(position), toolDiscoveryModels);
    allowedRouteIDs.push_back(route.id);
    auto key = CorvaneModelDisplayProvider::init(route.wireModelID);
    auto [found, inserted] = providerIndex.try_emplace(key, providers.size());
    if (inserted) providers.push_back(CorvaneModelProvider{std::move(key.id), std::move(key.displayName), {}});
    providers[found->second].routes.push_back(std::move(route));
  }
  for (auto& provider : providers) {
    std::stable_sort(provider.routes.begin(), provider.routes.end(),
                     [](const CorvaneModelRoute& a, const CorvaneModelRoute& b) {
                       return finderOrderedBefore(a.displayName, b.displayName);
                     });
  }
  std::stable_sort(providers.begin(), providers.end(), [](const CorvaneModelProvider& a, const CorvaneModelProvider& b) {
    return finderOrderedBefore(a.displayName, b.displayName);
  });
  CorvaneModelCatalog catalog{fingerprintRevision(), std::move(providers), std::move(allowedRouteIDs)};
  if (auto valid = catalog.validate(); !valid) return std::unexpected(std::move(valid).error());
  return catalog;
}

}  // namespace wayfern
