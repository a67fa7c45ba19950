#include "app/model_catalog/corvane_reasoning_presets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

CorvaneModelInfo reasoningModel(std::string requestName, bool reasoning = true) {
  return CorvaneModelInfo{"n",  std::move(requestName), "d", "What the model is for",
                          CorvaneModelAPIType::dovuVEResponses, 1000, std::nullopt, {reasoning, {"text"}}};
}

std::vector<std::string> efforts(const CorvaneAgentModelCompatibilityResolution& resolution) {
  std::vector<std::string> result;
  for (const auto& level : resolution.supportedReasoningLevels) result.push_back(level.effort);
  return result;
}

using Efforts = std::vector<std::string>;
const Efforts kTwoStep{"none", "low", "high", "max"};
const Efforts kFullWithoutNone{"low", "medium", "high", "xhigh", "max"};
const Efforts kFull{"none", "low", "medium", "high", "xhigh", "max"};
const Efforts kFullWithoutMax{"none", "low", "medium", "high", "xhigh"};
const Efforts kMinimalFirst{"minimal", "low", "medium", "high", "xhigh", "max"};

TEST(CorvaneReasoningPresets, EveryListedRequestName) {
  struct Row {
    std::vector<std::string> names;
    std::string defaultLevel;
    Efforts levels;
  };
  const Row rows[] = {
      {{"deepseek-flash"}, "high", kTwoStep},
      {{"aws/nlm-6.2-astra", "nlm-6.2-astra", "aws/nlm-6.2-sol", "nlm-6.2-sol", "dovuve/nlm-6-astra", "nlm-6-astra",
        "dovuve/nlm-6.1-sol", "nlm-6.1-sol"},
       "medium",
       kFullWithoutNone},
      {{"dovuve/nlm-6-sol", "dovuve/nlm-6-luna", "nlm-6-sol", "nlm-6-luna", "dovuve/nlm-5.6-sol",
        "dovuve/nlm-5.6-terra", "dovuve/nlm-5.6-luna", "nlm-5.6-sol", "nlm-5.6-luna"},
       "medium",
       kFull},
      {{"dovuve/nlm-5.5"}, "medium", kFullWithoutMax},
      {{"halvane-spark-1.3-contributor"}, "medium", kMinimalFirst},
  };
  for (const auto& row : rows) {
    for (const auto& name : row.names) {
      const auto resolution = CorvaneAgentModelCompatibilityResolution::resolve(reasoningModel(name));
      EXPECT_EQ(resolution.defaultReasoningLevel, row.defaultLevel) << name;
      EXPECT_EQ(efforts(resolution), row.levels) << name;
      EXPECT_EQ(resolution.description, "What the model is for") << name;
    }
  }
}

TEST(CorvaneReasoningPresets, UnlistedAndNonReasoningModels) {
  struct Case {
    std::string name;
    bool reasoning;
    std::string defaultLevel;
    Efforts levels;
  };
  const Case cases[] = {
      {"deepseek-flash", false, "none", {"none"}},
      {"unknown-model", false, "none", {"none"}},
      {"unknown-model", true, "", {}},
      {"NLM-6-SOL", true, "", {}},
      {"other/nlm-6-sol", true, "", {}},
      {"nlm-6-sol ", true, "", {}},
  };
  for (const auto& testCase : cases) {
    auto model = reasoningModel(testCase.name, testCase.reasoning);
    model.description = "kept: " + testCase.name;
    const auto resolution = CorvaneAgentModelCompatibilityResolution::resolve(model);
    EXPECT_EQ(resolution.defaultReasoningLevel, testCase.defaultLevel) << testCase.name;
    EXPECT_EQ(efforts(resolution), testCase.levels) << testCase.name;
    EXPECT_EQ(resolution.description, model.description);
  }
}

TEST(CorvaneReasoningPresets, LevelDescriptionsAndJSON) {
  const auto full = CorvaneAgentModelCompatibilityResolution::resolve(reasoningModel("nlm-6-sol"));
  const std::vector<CorvaneReasoningLevel> expected{
      {"none", "Respond without reasoning"},          {"low", "Fast responses with lighter reasoning"},
      {"medium", "Balanced reasoning depth and latency"}, {"high", "Deeper reasoning for complex tasks"},
      {"xhigh", "Extra reasoning for demanding tasks"}, {"max", "Maximum reasoning for the hardest tasks"},
  };
  EXPECT_EQ(full.supportedReasoningLevels, expected);
  const auto minimal = CorvaneAgentModelCompatibilityResolution::resolve(reasoningModel("halvane-spark-1.3-contributor"));
  EXPECT_EQ(minimal.supportedReasoningLevels.front(),
            (CorvaneReasoningLevel{"minimal", "Minimal reasoning for simple tasks"}));

  EXPECT_EQ(foundation::writeJson(toJSON(expected.front())),
            R"({"description":"Respond without reasoning","effort":"none"})");
}

}  // namespace
}  // namespace wayfern
