#include "app/agent_tools/web_research_tool/web_research_runtime_values.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {


TEST(WebResearchRuntimeValues, EveryItemKeepsItsPlaceItsCaseAndItsValue) {
  const struct {
    const char* name;
    WebResearchAnswer answer;
    AgentRuntimeDynamicToolResponse expected;
  } rows[] = {
      {"empty failure", {{}, false}, {{}, false}},
      {"text", {{WebResearchContentItem::text("Web evidence")}, true}, {{AgentRuntimeDynamicToolOutputContentItem::inputText("Web evidence")}, true}},
      {"text then image",
       {{WebResearchContentItem::text("page"), WebResearchContentItem::image("data:image/jpeg;base64,/9j/")}, true},
       {{AgentRuntimeDynamicToolOutputContentItem::inputText("page"), AgentRuntimeDynamicToolOutputContentItem::inputImage("data:image/jpeg;base64,/9j/")}, true}},
      {"image first, failed",
       {{WebResearchContentItem::image("data:image/png;base64,iVBO"), WebResearchContentItem::text("cancelled")}, false},
       {{AgentRuntimeDynamicToolOutputContentItem::inputImage("data:image/png;base64,iVBO"), AgentRuntimeDynamicToolOutputContentItem::inputText("cancelled")}, false}},
  };
  for (const auto& row : rows) EXPECT_EQ(runtimeResponse(row.answer), row.expected) << row.name;
}

}  // namespace
}  // namespace wayfern
