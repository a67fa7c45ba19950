#include "app/agent_runtime/process/model_catalog/vaded_corvane_agent_model.hpp"

#include <gtest/gtest.h>

#include "app/agent_runtime/process/testing/agent_model_catalog_test_support.hpp"

namespace wayfern {
namespace {

const std::map<std::string, VadedModelInstructionTemplate> kTemplates{
    {"dovuve/nlm-5.5", {"Keep answers short.", std::nullopt}},
    {"nlm-6-luna", {"Work carefully.", std::nullopt}},
};

CorvaneModelInfoCatalog catalogOf(std::vector<CorvaneModelInfo> models) {
  return {.autoReviewModelRequestName = models.front().requestName,
          .memoryExtractionModelRequestName = models.front().requestName,
          .memoryConsolidationModelRequestName = models.front().requestName,
          .data = std::move(models)};
}

TEST(AgentModelMaking, FollowsTheCatalogWithPrioritiesFromOne) {
  const auto models = makeVadedCorvaneAgentModels(
      catalogOf({testing::modelInfo("plain-chat", "Plain", "No reasoning", {"text"}, 8000, /*reasoning=*/false),
                 testing::modelInfo("nlm-6-luna", "Luna", "Direct", {"text", "image"}, 9000),
                 testing::modelInfo("dovuve/nlm-5.5", "Older", "Steady", {"text"}, 7000)}),
      kTemplates, {"nlm-6-luna"});

  ASSERT_EQ(models.size(), 3u);
  EXPECT_EQ(models[0].slug, "plain-chat");
  EXPECT_EQ(models[0].priority, 1);
  EXPECT_EQ(models[1].priority, 2);
  EXPECT_EQ(models[2].priority, 3);
  // A model outside the instruction table gets no instructions; the others get theirs.
  EXPECT_FALSE(models[0].modelMessages);
  EXPECT_EQ(models[1].modelMessages, kTemplates.at("nlm-6-luna"));
  EXPECT_EQ(models[2].modelMessages, kTemplates.at("dovuve/nlm-5.5"));
  // A model without reasoning offers exactly "none".
  EXPECT_EQ(models[0].defaultReasoningLevel, "none");
  ASSERT_EQ(models[0].supportedReasoningLevels.size(), 1u);
  EXPECT_EQ(models[0].supportedReasoningLevels[0].effort, "none");
  EXPECT_EQ(models[0].autoReviewModelOverride, "plain-chat");
  EXPECT_EQ(models[2].autoReviewModelOverride, "plain-chat");
  EXPECT_EQ(models[1].inputModalities, (std::vector<std::string>{"text", "image"}));
  EXPECT_EQ(models[1].contextWindow, 9000);
  EXPECT_EQ(models[1].maxContextWindow, 9000);
}

TEST(AgentModelMaking, RequestNameDecidesToolsFamilyAndReasoning) {
  struct Case {
    std::string requestName;
    bool searchTool;
    bool experimentalTools;
    std::string family;
    std::string defaultReasoningLevel;
  };
  const std::vector<Case> cases{
      {"nlm-6.2-sol", false, true, "nlm-6-luna", "medium"},
      {"dovuve/nlm-6-sol", false, true, "aws/nlm-6-luna", "medium"},
      {"aws/nlm-6.2-astra", false, true, "aws/nlm-6-luna", "medium"},
      {"nlm-6-luna", true, true, "nlm-6-luna", "medium"},
      {"dovuve/nlm-5.5", false, false, "dovuve/nlm-5.5", "medium"},
      {"dovuve/nlm-5.6-terra", false, false, "aws/nlm-6-luna", "medium"},
      {"deepseek-flash", true, false, "deepseek-flash", "high"},
      {"nlm-7-nova", false, false, "nlm-7-nova", ""},
  };
  std::vector<CorvaneModelInfo> entries;
  for (const auto& c : cases) entries.push_back(testing::modelInfo(c.requestName, "Name", "About", {"text"}, 1000));

  const auto models =
      makeVadedCorvaneAgentModels(catalogOf(entries), kTemplates, {"nlm-6-luna", "deepseek-flash"});

  ASSERT_EQ(models.size(), cases.size());
  for (std::size_t index = 0; index < cases.size(); ++index) {
    SCOPED_TRACE(cases[index].requestName);
    EXPECT_EQ(models[index].supportsSearchTool, cases[index].searchTool);
    const std::vector<std::string> expectedTools =
        cases[index].experimentalTools ? std::vector<std::string>{"request_user_input_async", "clock"}
                                       : std::vector<std::string>{};
    EXPECT_EQ(models[index].experimentalSupportedTools, expectedTools);
    EXPECT_EQ(models[index].compHash, "corvane:2026-09-08.model-specific-reasoning.1:" + cases[index].family);
    EXPECT_EQ(models[index].defaultReasoningLevel, cases[index].defaultReasoningLevel);
  }
  EXPECT_TRUE(models.back().supportedReasoningLevels.empty());
}

}  // namespace
}  // namespace wayfern
