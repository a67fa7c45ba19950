#include "app/computer_use/request_model/model_service/computer_visual_step_records.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

ComputerVisualStepExecutionScope runtimeScope(const std::string& turn) {
  return ComputerVisualStepExecutionScope{ComputerVisualStepExecutionScope::Runtime{
      AgentRuntimeGeneration{*foundation::Uuid::parse("00000000-0000-0000-0000-000000000001")},
      *ThreadID::initValidatingAppServerValue("thread"), *AgentTurnID::initValidatingAppServerValue(turn)}};
}

TEST(ComputerVisualStepExecutionScope, EqualityAndHashCoverTheTurn) {
  const std::hash<ComputerVisualStepExecutionScope> hash;
  EXPECT_EQ(runtimeScope("t1"), runtimeScope("t1"));
  EXPECT_EQ(hash(runtimeScope("t1")), hash(runtimeScope("t1")));
  EXPECT_NE(runtimeScope("t1"), runtimeScope("t2"));
  EXPECT_NE(runtimeScope("t1"), ComputerVisualStepExecutionScope{});
  EXPECT_EQ(ComputerVisualStepExecutionScope{}, ComputerVisualStepExecutionScope{});
  EXPECT_NE(hash(runtimeScope("t1")), hash(ComputerVisualStepExecutionScope{}));
}

}  // namespace
}  // namespace wayfern
