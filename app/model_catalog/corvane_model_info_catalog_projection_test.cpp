#include <gtest/gtest.h>

#include <string>

#include "app/model_catalog/corvane_model_catalog.hpp"
#include "app/model_catalog/corvane_model_display_provider.hpp"
#include "app/model_catalog/corvane_model_info_catalog.hpp"

namespace wayfern {
namespace {

// A model without reasoning, so any request name resolves to levels.
CorvaneModelInfo projectedInfo(std::string requestName, std::string displayName) {
  return CorvaneModelInfo{"Model " + requestName,          requestName, std::move(displayName), "About",
                          CorvaneModelAPIType::dovuVEResponses, 4000,        std::nullopt,           {false, {"text", "image"}}};
}

std::vector<std::string> projectedRouteNames(const CorvaneModelProvider& provider) {
  std::vector<std::string> names;
  for (const auto& route : provider.routes) names.push_back(route.displayName);
  return names;
}

TEST(CorvaneModelInfoCatalogProjection, GroupsSortsAndKeepsDataOrderAsDisplayOrder) {
  // Three direct models of one provider in descending name order, a numbered pair, another vendor.
  const CorvaneModelInfoCatalog catalog{
      "nlm-6-sol",
      "nlm-6-sol",
      "nlm-6-sol",
      {projectedInfo("nlm-6-sol", "Sol"), projectedInfo("nlm-6-luna", "Luna"), projectedInfo("nlm-6-astra", "astra"),
       projectedInfo("dovuve/nlm-5.5", "Model 10"), projectedInfo("deepseek-flash", "Flash"), projectedInfo("halvane/x", "Zed")}};
  const auto projected = catalog.project({"deepseek-flash"});
  ASSERT_TRUE(projected.has_value()) << projected.error().plainText();

  std::vector<std::string> providerNames;
  for (const auto& provider : projected->providers) providerNames.push_back(provider.displayName);
  EXPECT_EQ(providerNames, (std::vector<std::string>{"Corvane", "dovuve", "halvane"}));
  EXPECT_EQ(projected->providers[1].id, "corvane-dovuve");
  EXPECT_EQ(projectedRouteNames(projected->providers[1]), (std::vector<std::string>{"astra", "Luna", "Model 10", "Sol"}));
  EXPECT_EQ(projected->providers[1].routes[0].displayOrder, 2);
  EXPECT_EQ(projected->allowedRouteIDs,
            (std::vector<std::string>{"nlm-6-sol", "nlm-6-luna", "nlm-6-astra", "dovuve/nlm-5.5", "deepseek-flash",
                                      "halvane/x"}));
  for (const auto& provider : projected->providers) {
    for (const auto& route : provider.routes) {
      EXPECT_EQ(route.effectiveContextWindowPercent, 95);
      EXPECT_EQ(route.maxContextWindow, route.contextWindow);
      EXPECT_EQ(route.webSearchToolType, "text");
      EXPECT_TRUE(route.supportsParallelToolCalls);
      EXPECT_EQ(route.supportsSearchTool, route.id == "deepseek-flash") << route.id;
    }
  }
  EXPECT_EQ(projected->revision, catalog.fingerprintRevision());
}

TEST(CorvaneModelInfoCatalogProjection, NumbersSortByValueWhateverTheCase) {
  const CorvaneModelInfoCatalog catalog{
      "dovuve/a", "dovuve/a", "dovuve/a", {projectedInfo("dovuve/a", "model 10"), projectedInfo("dovuve/nlm-5.5", "Model 9")}};
  const auto projected = catalog.project({});
  ASSERT_TRUE(projected.has_value());
  EXPECT_EQ(projectedRouteNames(projected->providers[0]), (std::vector<std::string>{"Model 9", "model 10"}));
}

TEST(CorvaneModelInfoCatalogProjection, UnlistedReasoningModelFailsTheCatalog) {
  CorvaneModelInfoCatalog catalog{"unlisted", "unlisted", "unlisted", {projectedInfo("unlisted", "Unlisted")}};
  catalog.data[0].modelAttributes.reasoning = true;
  EXPECT_EQ(catalog.project({}).error(),
            CorvaneModelCatalogValidationFailure::identifier(CorvaneModelCatalogValidationFailure::Case::reasoningLevelsEmpty,
                                                             "unlisted"));
}

TEST(CorvaneModelInfoCatalogFingerprint, DependsOnContentAndOrderButNotInputOrder) {
  const CorvaneModelInfoCatalog base{"a", "a", "b", {projectedInfo("a", "A"), projectedInfo("b", "B")}};
  const auto revision = base.fingerprintRevision();
  // Pinned: a stored revision must still match after any change to how the text is hashed.
  EXPECT_EQ(revision, "corvane-b553fd1f39829a7fcfe04f8ebace78b9bd043ab10310ee75662f3e29ca584107");
  EXPECT_EQ(base.fingerprintRevision(), revision);

  auto inputsSwapped = base;
  inputsSwapped.data[0].modelAttributes.input = {"image", "text"};
  EXPECT_EQ(inputsSwapped.fingerprintRevision(), revision);

  auto reordered = base;
  std::swap(reordered.data[0], reordered.data[1]);
  auto maxOutput = base;
  maxOutput.data[0].maxOutput = 100;
  auto text = base;
  text.data[1].description = "Other";
  for (const auto* changed : {&reordered, &maxOutput, &text}) EXPECT_NE(changed->fingerprintRevision(), revision);
  EXPECT_EQ(maxOutput.fingerprintRevision(), "corvane-cd59737e356e4cb3937df14812c5f1672802ab57c575d4f5bdf21b554e497247");
}

TEST(CorvaneModelInfoCatalogFingerprint, LinesOfOneModel) {
  auto model = projectedInfo("nlm-6-sol", "Sol");
  model.modelAttributes.input = {"text", "image"};
  EXPECT_EQ(model.fingerprintLines(),
            (std::vector<std::string>{"Model nlm-6-sol", "nlm-6-sol", "Sol", "About", "dovuve-responses", "4000",
                                      "unknown", "image,text", "false"}));
}

TEST(CorvaneModelDisplayProviderRule, FromRequestName) {
  struct Row {
    const char* requestName;
    CorvaneModelDisplayProvider expected;
  };
  const Row rows[] = {
      {"nlm-6-sol", {"corvane-dovuve", "dovuve"}},
      {"dovuve/nlm-5.5", {"corvane-dovuve", "dovuve"}},
      {"deepseek-flash", {"corvane", "Corvane"}},
      {"", {"corvane", "Corvane"}},
      {"///", {"corvane", "Corvane"}},
      {"//Big Vendor/x", {"corvane-big-vendor", "Big Vendor"}},
      {"\xC3\x89tude.AI/m", {"corvane-\xC3\xA9tude-ai", "\xC3\x89tude.AI"}},
      {"NLM-6-SOL", {"corvane", "Corvane"}},
  };
  for (const auto& row : rows) EXPECT_EQ(CorvaneModelDisplayProvider::init(row.requestName), row.expected) << row.requestName;
}

}  // namespace
}  // namespace wayfern
