#include "app/model_catalog/corvane_model_families.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wayfern {
namespace {

TEST(CorvaneModelFamilies, CompactionFamilies) {
  struct Case {
    std::string name;
    std::optional<std::string> dovuVE;
    std::string family;
  };
  const Case cases[] = {
      {"aws/nlm-6.2-astra", std::nullopt, "aws/nlm-6-luna"},
      {"aws/nlm-6.2-sol", std::nullopt, "aws/nlm-6-luna"},
      {"nlm-6.2-astra", std::nullopt, "nlm-6-luna"},
      {"nlm-6.2-sol", std::nullopt, "nlm-6-luna"},
      {"dovuve/nlm-6-astra", "aws/nlm-6-luna", "aws/nlm-6-luna"},
      {"dovuve/nlm-6.1-sol", "aws/nlm-6-luna", "aws/nlm-6-luna"},
      {"dovuve/nlm-6-sol", "aws/nlm-6-luna", "aws/nlm-6-luna"},
      {"dovuve/nlm-6-luna", "aws/nlm-6-luna", "aws/nlm-6-luna"},
      {"dovuve/nlm-5.6-sol", "aws/nlm-6-luna", "aws/nlm-6-luna"},
      {"dovuve/nlm-5.6-terra", "aws/nlm-6-luna", "aws/nlm-6-luna"},
      {"dovuve/nlm-5.6-luna", "aws/nlm-6-luna", "aws/nlm-6-luna"},
      {"nlm-6-astra", "nlm-6-luna", "nlm-6-luna"},
      {"nlm-6.1-sol", "nlm-6-luna", "nlm-6-luna"},
      {"nlm-6-sol", "nlm-6-luna", "nlm-6-luna"},
      {"nlm-6-luna", "nlm-6-luna", "nlm-6-luna"},
      {"nlm-5.6-sol", "nlm-6-luna", "nlm-6-luna"},
      {"nlm-5.6-luna", "nlm-6-luna", "nlm-6-luna"},
      // Names outside every family stand for themselves.
      {"dovuve/nlm-5.5", std::nullopt, "dovuve/nlm-5.5"},
      {"deepseek-flash", std::nullopt, "deepseek-flash"},
      {"aws/nlm-6-luna", std::nullopt, "aws/nlm-6-luna"},
      {"nlm-5.6-terra", std::nullopt, "nlm-5.6-terra"},
      {"NLM-6-SOL", std::nullopt, "NLM-6-SOL"},
      {"", std::nullopt, ""},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(dovuVECompactionFamilyModelID(testCase.name), testCase.dovuVE) << testCase.name;
    EXPECT_EQ(compactionFamilyModelID(testCase.name), testCase.family) << testCase.name;
  }
}

TEST(CorvaneModelFamilies, ToolDiscoveryOnlyForTheExactProductionRouter) {
  const std::string production(productionModelRouterBaseURL());
  ASSERT_FALSE(production.empty());
  const std::set<std::string> fiveModels{"deepseek-flash", "nlm-6-astra", "nlm-6-luna", "nlm-5.6-sol",
                                         "nlm-5.6-luna"};
  EXPECT_EQ(corvaneToolDiscoveryModels(production), fiveModels);

  const std::optional<std::string> others[] = {
      std::nullopt,
      production + "/",
      production + "/v1",
      production + "?x=1",
      "http://localhost:8080",
      "",
  };
  for (const auto& url : others) {
    EXPECT_TRUE(corvaneToolDiscoveryModels(url).empty()) << url.value_or("<absent>");
  }
}

}  // namespace
}  // namespace wayfern
