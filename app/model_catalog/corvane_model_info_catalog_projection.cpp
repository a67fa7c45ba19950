// Projection of the model information catalog into the model catalog, and its revision fingerprint.
#include <algorithm>
#include <array>
#include <charconv>
#include <numeric>
#include <string>
#include <unordered_map>

#include "app/model_catalog/corvane_model_catalog.hpp"
#include "app/model_catalog/corvane_model_display_provider.hpp"
#include "app/model_catalog/corvane_model_info_catalog.hpp"
#include "app/model_catalog/finder_order.hpp"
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

// A stable sort by display name that sorts positions and then moves each item once: routes are large.
template <class Item>
void sortInFinderOrderOfDisplayName(std::vector<Item>& items) {
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&items](std::size_t a, std::size_t b) {
    return finderOrderedBefore(items[a].displayName, items[b].displayName);
  });
  std::vector<Item> sorted;
  sorted.reserve(items.size());
  for (const std::size_t position : order) sorted.push_back(std::move(items[position]));
  items = std::move(sorted);
}

// Hands each of the model's nine fingerprint lines to `addLine` without building them as strings.
template <class AddLine>
void forEachFingerprintLine(const CorvaneModelInfo& model, AddLine&& addLine) {
  std::vector<std::string_view> inputs(model.modelAttributes.input.begin(), model.modelAttributes.input.end());
  std::sort(inputs.begin(), inputs.end());
  std::string joinedInputs;
  for (const auto input : inputs) {
    if (!joinedInputs.empty()) joinedInputs += ',';
    joinedInputs += input;
  }
  const auto addNumber = [&addLine](std::int64_t number) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    addLine(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
  };
  addLine(model.name);
  addLine(model.requestName);
  addLine(model.displayName);
  addLine(model.description);
  addLine(rawValue(model.apiType));
  addNumber(model.contextWindow);
  if (model.maxOutput) {
    addNumber(*model.maxOutput);
  } else {
    addLine("unknown");
  }
  addLine(joinedInputs);
  addLine(model.modelAttributes.reasoning ? "true" : "false");
}

}  // namespace

std::vector<std::string> CorvaneModelInfo::fingerprintLines() const {
  std::vector<std::string> lines;
  lines.reserve(9);
  forEachFingerprintLine(*this, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::string CorvaneModelInfoCatalog::fingerprintRevision() const {
  // The whole text is hashed at once: one digest update per line costs more than the copy.
  // Room for the texts plus the short lines (kind, numbers, inputs, reasoning) of each model.
  std::size_t textBytes = kProjectionSchemaTag.size() + autoReviewModelRequestName.size() +
                          memoryExtractionModelRequestName.size() + memoryConsolidationModelRequestName.size() + 3;
  for (const auto& model : data) {
    textBytes += model.name.size() + model.requestName.size() + model.displayName.size() + model.description.size() + 96;
  }
  std::string text;
  text.reserve(textBytes);
  text += kProjectionSchemaTag;
  const auto addLine = [&text](std::string_view line) {
    text += '\n';
    text += line;
  };
  addLine(autoReviewModelRequestName);
  addLine(memoryExtractionModelRequestName);
  addLine(memoryConsolidationModelRequestName);
  for (const auto& model : data) forEachFingerprintLine(model, addLine);
  return "corvane-" + foundation::lowercaseHex(foundation::sha256(text));
}

std::expected<CorvaneModelCatalog, CorvaneModelCatalogValidationFailure> CorvaneModelInfoCatalog::project(
    const std::set<std::string>& toolDiscoveryModels) const {
  std::vector<CorvaneModelProvider> providers;
  std::unordered_map<CorvaneModelDisplayProvider, std::size_t> providerIndex;
  std::vector<std::string> allowedRouteIDs;
  allowedRouteIDs.reserve(data.size());
  for (std::size_t position = 0; position < data.size(); ++position) {
    auto route = projectedRoute(data[position], static_cast<std::int64_t>(position), toolDiscoveryModels);
    allowedRouteIDs.push_back(route.id);
    auto key = CorvaneModelDisplayProvider::init(route.wireModelID);
    auto [found, inserted] = providerIndex.try_emplace(key, providers.size());
    if (inserted) providers.push_back(CorvaneModelProvider{std::move(key.id), std::move(key.displayName), {}});
    providers[found->second].routes.push_back(std::move(route));
  }
  for (auto& provider : providers) sortInFinderOrderOfDisplayName(provider.routes);
  sortInFinderOrderOfDisplayName(providers);
  CorvaneModelCatalog catalog{fingerprintRevision(), std::move(providers), std::move(allowedRouteIDs)};
  if (auto valid = catalog.validate(); !valid) return std::unexpected(std::move(valid).error());
  return catalog;
}

}  // namespace wayfern
