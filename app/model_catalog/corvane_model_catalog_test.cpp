#include "app/model_catalog/corvane_model_catalog.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using RouteFailure = CorvaneModelCatalogValidationFailure;
using RouteField = CorvaneModelCatalogStringField;
using RouteFailureCase = RouteFailure::Case;

CorvaneModelRoute catalogRoute(std::string id, std::int64_t displayOrder) {
  return CorvaneModelRoute{id,
                           "wire-" + id,
                           CorvaneModelAPIFormat::dovuVEResponses,
                           "Route " + id,
                           "About " + id,
                           displayOrder,
                           1000,
                           1000,
                           95,
                           {"text"},
                           true,
                           true,
                           "text",
                           false,
                           "low",
                           {{"low", "Fast"}, {"high", "Deep"}},
                           WayfernAgentModelCompatibility::supported()};
}

// Providers b (routes b0 order 1, b1 order 2) and a (catalogRoute a0 order 0), listed out of name order.
CorvaneModelCatalog validRouteCatalog() {
  return {"corvane-rev",
          {{"b", "Provider B", {catalogRoute("b0", 1), catalogRoute("b1", 2)}}, {"a", "Provider A", {catalogRoute("a0", 0)}}},
          {"a0", "b0", "b1"}};
}

std::optional<RouteFailure> routeCatalogFailureOf(const CorvaneModelCatalog& catalog) {
  auto valid = catalog.validate();
  if (valid) return std::nullopt;
  return valid.error();
}

TEST(CorvaneModelCatalogValidation, FirstFailureWins) {
  const auto text = [](RouteFailureCase kind, RouteField field) { return RouteFailure::text(kind, field); };
  const auto id = [](RouteFailureCase kind, std::string identifier) { return RouteFailure::identifier(kind, std::move(identifier)); };
  std::string threeByteText;
  for (int count = 0; count < 200; ++count) threeByteText += "\xE2\x82\xAC";
  struct Row {
    const char* label;
    std::function<void(CorvaneModelCatalog&)> change;
    std::optional<RouteFailure> expected;
  };
  const Row rows[] = {
      {"valid as built", [](auto&) {}, std::nullopt},
      {"512-byte display name", [](auto& c) { c.providers[0].routes[0].displayName = std::string(512, 'x'); },
       std::nullopt},
      {"513-byte display name", [](auto& c) { c.providers[0].routes[0].displayName = std::string(513, 'x'); },
       text(RouteFailureCase::stringTooLong, RouteField::routeDisplayName)},
      {"600 bytes in 200 characters", [&](auto& c) { c.providers[0].displayName = threeByteText; },
       text(RouteFailureCase::stringTooLong, RouteField::providerDisplayName)},
      {"tab in display name", [](auto& c) { c.providers[0].routes[0].displayName = "a\tb"; },
       text(RouteFailureCase::stringContainsControlCharacter, RouteField::routeDisplayName)},
      {"zero-width joiner", [](auto& c) { c.providers[0].routes[0].displayName = "a\xE2\x80\x8D" "b"; },
       text(RouteFailureCase::stringContainsControlCharacter, RouteField::routeDisplayName)},
      {"blank display name passes", [](auto& c) { c.providers[0].routes[0].displayName = "   "; }, std::nullopt},
      {"empty revision", [](auto& c) { c.revision.clear(); }, text(RouteFailureCase::stringEmpty, RouteField::revision)},
      {"no providers", [](auto& c) { c.providers.clear(); }, RouteFailure::providersEmpty()},
      {"repeated provider id", [](auto& c) { c.providers[1].id = "b"; }, id(RouteFailureCase::duplicateProviderID, "b")},
      {"provider without routes", [](auto& c) { c.providers[1].routes.clear(); },
       id(RouteFailureCase::providerRoutesEmpty, "a")},
      {"route id repeated across providers", [](auto& c) { c.providers[1].routes[0].id = "b0"; },
       id(RouteFailureCase::duplicateRouteID, "b0")},
      {"wire id repeated", [](auto& c) { c.providers[1].routes[0].wireModelID = "wire-b1"; },
       id(RouteFailureCase::duplicateWireModelID, "wire-b1")},
      {"display order 0 passes", [](auto&) {}, std::nullopt},
      {"negative display order", [](auto& c) { c.providers[0].routes[0].displayOrder = -1; },
       id(RouteFailureCase::displayOrderInvalid, "b0")},
      {"display order repeated: second met fails", [](auto& c) { c.providers[1].routes[0].displayOrder = 2; },
       id(RouteFailureCase::displayOrderInvalid, "a0")},
      {"context window 1 of 1", [](auto& c) {
         c.providers[0].routes[0].contextWindow = 1;
         c.providers[0].routes[0].maxContextWindow = 1;
       },
       std::nullopt},
      {"max below context window", [](auto& c) { c.providers[0].routes[0].maxContextWindow = 999; },
       id(RouteFailureCase::contextWindowInvalid, "b0")},
      {"percent 1", [](auto& c) { c.providers[0].routes[0].effectiveContextWindowPercent = 1; }, std::nullopt},
      {"percent 100", [](auto& c) { c.providers[0].routes[0].effectiveContextWindowPercent = 100; }, std::nullopt},
      {"percent 0", [](auto& c) { c.providers[0].routes[0].effectiveContextWindowPercent = 0; },
       id(RouteFailureCase::effectiveContextWindowPercentInvalid, "b0")},
      {"percent 101", [](auto& c) { c.providers[0].routes[0].effectiveContextWindowPercent = 101; },
       id(RouteFailureCase::effectiveContextWindowPercentInvalid, "b0")},
      {"text twice", [](auto& c) { c.providers[0].routes[0].inputModalities = {"text", "text"}; },
       id(RouteFailureCase::inputModalitiesInvalid, "b0")},
      {"an unused modality passes", [](auto& c) { c.providers[0].routes[0].inputModalities = {"audio"}; },
       std::nullopt},
      {"no levels", [](auto& c) { c.providers[0].routes[0].supportedReasoningLevels.clear(); },
       id(RouteFailureCase::reasoningLevelsEmpty, "b0")},
      {"default missing", [](auto& c) { c.providers[0].routes[0].defaultReasoningLevel = "medium"; },
       id(RouteFailureCase::defaultReasoningLevelMissing, "b0")},
      {"repeated level outranks missing default", [](auto& c) {
         c.providers[0].routes[0].supportedReasoningLevels = {{"low", "a"}, {"low", "b"}};
         c.providers[0].routes[0].defaultReasoningLevel = "medium";
       },
       id(RouteFailureCase::duplicateReasoningLevel, "b0")},
      {"empty effort", [](auto& c) { c.providers[0].routes[0].supportedReasoningLevels.push_back({"", "x"}); },
       text(RouteFailureCase::stringEmpty, RouteField::reasoningEffort)},
      {"supported with a reason", [](auto& c) {
         c.providers[0].routes[0].agentCompatibility.reason = WayfernAgentModelIncompatibilityReason::unverified;
       },
       id(RouteFailureCase::agentCompatibilityInvalid, "b0")},
      {"unsupported without a reason", [](auto& c) {
         c.providers[0].routes[0].agentCompatibility.status = WayfernAgentModelCompatibilityStatus::unsupported;
       },
       id(RouteFailureCase::agentCompatibilityInvalid, "b0")},
      {"unsupported with a reason", [](auto& c) {
         c.providers[0].routes[0].agentCompatibility = {WayfernAgentModelCompatibilityStatus::unsupported,
                                                        WayfernAgentModelIncompatibilityReason::wireAPIUnsupported};
       },
       std::nullopt},
      {"empty allowed list", [](auto& c) { c.allowedRouteIDs.clear(); }, RouteFailure::allowedRouteOrderMismatch()},
      {"allowed id twice, naming no route", [](auto& c) { c.allowedRouteIDs = {"zz", "zz"}; },
       RouteFailure::duplicateAllowedRouteID()},
      {"allowed id naming no route", [](auto& c) { c.allowedRouteIDs.push_back("zz"); },
       id(RouteFailureCase::allowedRouteMissing, "zz")},
      {"allowed ids out of display order", [](auto& c) { c.allowedRouteIDs = {"b0", "a0", "b1"}; },
       RouteFailure::allowedRouteOrderMismatch()},
  };
  for (const auto& row : rows) {
    auto catalog = validRouteCatalog();
    row.change(catalog);
    EXPECT_EQ(routeCatalogFailureOf(catalog), row.expected) << row.label;
  }
}

TEST(CorvaneModelCatalogJSON, RoundTripsAndLeavesAbsentReasonOut) {
  const auto catalog = validRouteCatalog();
  const auto json = toJSON(catalog);
  const auto& compatibility = *json.find("providers")->ifArray()->front().find("routes")->ifArray()->front().find(
      "agent_compatibility");
  EXPECT_EQ(compatibility, foundation::Json(foundation::JsonObject{{"status", "supported"}}));
  EXPECT_EQ(foundation::decodeJSON<CorvaneModelCatalog>(json), catalog);
}

TEST(CorvaneModelCatalogJSON, ReadingChecksShapeOnly) {
  auto json = toJSON(validRouteCatalog());
  auto& firstRoute = json.ifObject()->at("providers").ifArray()->front().ifObject()->at("routes").ifArray()->front();
  auto& compatibility = *firstRoute.ifObject()->at("agent_compatibility").ifObject();
  compatibility["reason"] = nullptr;
  EXPECT_FALSE(foundation::decodeJSON<CorvaneModelCatalog>(json)->providers[0].routes[0].agentCompatibility.reason);
  firstRoute.ifObject()->at("display_order") = -5;  // read, not validated
  EXPECT_TRUE(foundation::decodeJSON<CorvaneModelCatalog>(json).has_value());
  firstRoute.ifObject()->at("api_format") = "dovuve-chat";
  EXPECT_FALSE(foundation::decodeJSON<CorvaneModelCatalog>(json).has_value());
}

}  // namespace
}  // namespace wayfern
