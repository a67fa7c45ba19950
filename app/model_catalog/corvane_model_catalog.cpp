#include "app/model_catalog/corvane_model_catalog.hpp"

#include <algorithm>
#include <unordered_set>

#include "app/model_catalog/repeated_values.hpp"
#include "foundation/text/validated_text.hpp"

namespace wayfern {
namespace {

using RouteCatalogFailure = CorvaneModelCatalogValidationFailure;
using RouteCatalogField = CorvaneModelCatalogStringField;
using RouteCatalogCheck = std::expected<void, RouteCatalogFailure>;

constexpr std::size_t kMaximumCatalogTextBytes = 512;

RouteCatalogCheck checkCatalogText(const std::string& text, RouteCatalogField field) {
  const auto violation = foundation::text::checkTextRule(text, kMaximumCatalogTextBytes);
  if (!violation) return {};
  switch (*violation) {
    case foundation::text::TextRuleViolation::empty:
      return std::unexpected(RouteCatalogFailure::text(RouteCatalogFailure::Case::stringEmpty, field));
    case foundation::text::TextRuleViolation::tooLong:
      return std::unexpected(RouteCatalogFailure::text(RouteCatalogFailure::Case::stringTooLong, field));
    case foundation::text::TextRuleViolation::controlOrFormatCharacter:
      return std::unexpected(RouteCatalogFailure::text(RouteCatalogFailure::Case::stringContainsControlCharacter, field));
  }
  return {};
}

std::unexpected<RouteCatalogFailure> routeFailure(RouteCatalogFailure::Case kind, const std::string& identifier) {
  return std::unexpected(RouteCatalogFailure::identifier(kind, identifier));
}

// The uniqueness sets shared by every route of the catalog.
struct CatalogWideSets {
  std::unordered_set<std::string_view> routeIDs;
  std::unordered_set<std::string_view> wireModelIDs;
  std::unordered_set<std::int64_t> displayOrders;
};

RouteCatalogCheck checkReasoning(const CorvaneModelRoute& route) {
  const auto& levels = route.supportedReasoningLevels;
  if (levels.empty()) return routeFailure(RouteCatalogFailure::Case::reasoningLevelsEmpty, route.id);
  std::vector<std::string_view> efforts;
  efforts.reserve(levels.size());
  for (const auto& level : levels) efforts.push_back(level.effort);
  if (holdsRepeatedValue(efforts)) return routeFailure(RouteCatalogFailure::Case::duplicateReasoningLevel, route.id);
  for (const auto& level : levels) {
    if (auto checked = checkCatalogText(level.effort, RouteCatalogField::reasoningEffort); !checked) return checked;
  }
  if (std::find(efforts.begin(), efforts.end(), route.defaultReasoningLevel) == efforts.end()) {
    return routeFailure(RouteCatalogFailure::Case::defaultReasoningLevelMissing, route.id);
  }
  const bool supported = route.agentCompatibility.status == WayfernAgentModelCompatibilityStatus::supported;
  if (supported == route.agentCompatibility.reason.has_value()) {
    return routeFailure(RouteCatalogFailure::Case::agentCompatibilityInvalid, route.id);
  }
  return {};
}

RouteCatalogCheck checkRoute(const CorvaneModelRoute& route, CatalogWideSets& sets) {
  if (auto checked = checkCatalogText(route.id, RouteCatalogField::routeID); !checked) return checked;
  // A wire id equal to the route id has just passed the same rule.
  if (route.wireModelID != route.id) {
    if (auto checked = checkCatalogText(route.wireModelID, RouteCatalogField::wireModelID); !checked) return checked;
  }
  if (auto checked = checkCatalogText(route.displayName, RouteCatalogField::routeDisplayName); !checked) return checked;
  if (!sets.routeIDs.insert(route.id).second) return routeFailure(RouteCatalogFailure::Case::duplicateRouteID, route.id);
  if (!sets.wireModelIDs.insert(route.wireModelID).second) {
    return routeFailure(RouteCatalogFailure::Case::duplicateWireModelID, route.wireModelID);
  }
  if (route.displayOrder < 0 || !sets.displayOrders.insert(route.displayOrder).second) {
    return routeFailure(RouteCatalogFailure::Case::displayOrderInvalid, route.id);
  }
  if (route.contextWindow < 1 || route.maxContextWindow < route.contextWindow) {
    return routeFailure(RouteCatalogFailure::Case::contextWindowInvalid, route.id);
  }
  if (route.effectiveContextWindowPercent < 1 || route.effectiveContextWindowPercent > 100) {
    return routeFailure(RouteCatalogFailure::Case::effectiveContextWindowPercentInvalid, route.id);
  }
  if (route.inputModalities.empty() || holdsRepeatedValue(route.inputModalities)) {
    return routeFailure(RouteCatalogFailure::Case::inputModalitiesInvalid, route.id);
  }
  return checkReasoning(route);
}

RouteCatalogCheck checkAllowedRouteOrder(const std::vector<CorvaneModelProvider>& providers,
                             const std::vector<std::string>& allowedRouteIDs) {
  std::vector<const CorvaneModelRoute*> routes;
  for (const auto& provider : providers) {
    for (const auto& route : provider.routes) routes.push_back(&route);
  }
  std::sort(routes.begin(), routes.end(),
            [](const CorvaneModelRoute* a, const CorvaneModelRoute* b) { return a->displayOrder < b->displayOrder; });
  const bool matches = std::equal(routes.begin(), routes.end(), allowedRouteIDs.begin(), allowedRouteIDs.end(),
                                  [](const CorvaneModelRoute* route, const std::string& id) { return route->id == id; });
  if (!matches) return std::unexpected(RouteCatalogFailure::allowedRouteOrderMismatch());
  return {};
}

}  // namespace

RouteCatalogCheck CorvaneModelCatalog::validate(const std::string& revision, const std::vector<CorvaneModelProvider>& providers,
                                    const std::vector<std::string>& allowedRouteIDs) {
  if (auto checked = checkCatalogText(revision, RouteCatalogField::revision); !checked) return checked;
  if (providers.empty()) return std::unexpected(RouteCatalogFailure::providersEmpty());
  std::size_t routeCount = 0;
  for (const auto& provider : providers) routeCount += provider.routes.size();
  CatalogWideSets sets;
  sets.routeIDs.reserve(routeCount);
  sets.wireModelIDs.reserve(routeCount);
  sets.displayOrders.reserve(routeCount);
  std::unordered_set<std::string_view> providerIDs;
  providerIDs.reserve(providers.size());
  for (const auto& provider : providers) {
    if (auto checked = checkCatalogText(provider.id, RouteCatalogField::providerID); !checked) return checked;
    if (auto checked = checkCatalogText(provider.displayName, RouteCatalogField::providerDisplayName); !checked) return checked;
    if (!providerIDs.insert(provider.id).second) return routeFailure(RouteCatalogFailure::Case::duplicateProviderID, provider.id);
    if (provider.routes.empty()) return routeFailure(RouteCatalogFailure::Case::providerRoutesEmpty, provider.id);
    for (const auto& route : provider.routes) {
      if (auto checked = checkRoute(route, sets); !checked) return checked;
    }
  }
  if (holdsRepeatedValue(allowedRouteIDs)) return std::unexpected(RouteCatalogFailure::duplicateAllowedRouteID());
  for (const auto& allowed : allowedRouteIDs) {
    // Every known route id has passed the text rule already.
    if (sets.routeIDs.contains(allowed)) continue;
    if (auto checked = checkCatalogText(allowed, RouteCatalogField::allowedRouteID); !checked) return checked;
    return routeFailure(RouteCatalogFailure::Case::allowedRouteMissing, allowed);
  }
  return checkAllowedRouteOrder(providers, allowedRouteIDs);
}

}  // namespace wayfern
