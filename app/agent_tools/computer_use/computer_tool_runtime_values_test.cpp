// The engine's answers reach the runtime with every item, its case and the success flag intact, and the
// runtime's call reaches the program host with its conversation, turn and arguments.
#include "app/agent_tools/computer_use/computer_tool_runtime_values.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {
namespace {


TEST(ComputerToolRuntimeValuesTest, WritesAnswersAsTheRuntimesResponse) {
  const struct {
    const char* name;
    ComputerToolAnswer answer;
    const char* expectedJSON;
  } cases[] = {
      {"no items, failed", {{}, false}, R"({"contentItems":[],"success":false})"},
      {"text then image, in order",
       {{ComputerToolContentItem::inputText("{\"ok\":true}"), ComputerToolContentItem::inputImage("data:image/png;base64,AA==")}, true},
       R"({"contentItems":[{"text":"{\"ok\":true}","type":"inputText"},{"imageUrl":"data:image/png;base64,AA==","type":"inputImage"}],"success":true})"},
      {"image then text", {{ComputerToolContentItem::inputImage("data:image/jpeg;base64,BB=="), ComputerToolContentItem::inputText("")}, false},
       R"({"contentItems":[{"imageUrl":"data:image/jpeg;base64,BB==","type":"inputImage"},{"text":"","type":"inputText"}],"success":false})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(foundation::writeJson(runtimeResponse(c.answer).jsonValue()).value(), c.expectedJSON) << c.name;
    EXPECT_EQ(runtimeOutcome(c.answer), AgentRuntimeDynamicToolOutcome(runtimeResponse(c.answer))) << c.name;
  }
}

TEST(ComputerToolRuntimeValuesTest, KeepsEachDispatchFailure) {
  const struct {
    ComputerToolDispatchFailure failure;
    AgentRuntimeDynamicToolDispatchFailure expected;
  } cases[] = {
      {ComputerToolDispatchFailure::unavailable, AgentRuntimeDynamicToolDispatchFailure::unavailable},
      {ComputerToolDispatchFailure::internalFailure, AgentRuntimeDynamicToolDispatchFailure::internalFailure},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runtimeOutcome(std::unexpected(c.failure)), AgentRuntimeDynamicToolOutcome(std::unexpected(c.expected)))
        << foundation::caseName(c.failure);
  }
}

TEST(ComputerToolRuntimeValuesTest, ReadsTheRuntimesCallForTheProgramHost) {
  const AgentRuntimeGeneration generation{foundation::Uuid::random()};
  const auto thread = ThreadID::initValidatingAppServerValue("thr_7").value();
  const auto turn = AgentTurnID::initValidatingAppServerValue("turn_3").value();
  const foundation::Json arguments = foundation::JsonObject{{"code", "computer.list()"}, {"reset", true}};
  const auto selection = ComputerVisionServiceSelection{"vision-a"};
  const AgentRuntimeDynamicToolCall call{
      {VadedRequestID::integer(4), generation, thread, turn, "call_9"}, std::string("desktop"), "js", arguments, selection};

  EXPECT_EQ(computerProgramToolCall(call),
            (ComputerProgramToolCall{generation, thread, turn, std::string("desktop"), "js", arguments, selection}));
}

}  // namespace
}  // namespace wayfern
