#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_url_elicitation.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

TEST(AgentRuntimeURLElicitationTest, DeclinesOnlyURLElicitationsThatCouldNeverBeOpened) {
  struct Case {
    std::string method;
    std::string params;
    bool unopenable;
  };
  const std::vector<Case> cases{
      {"mcpServer/elicitation/request", R"({"mode":"url","serverName":"docs","url":"https://example.com/x"})", false},
      {"mcpServer/elicitation/request", R"({"mode":"url","serverName":"docs","url":"http://example.com/x"})", true},
      {"mcpServer/elicitation/request", R"({"mode":"url","url":"https://example.com/x"})", true},
      {"mcpServer/elicitation/request", R"({"mode":"url","serverName":7,"url":"https://example.com/x"})", true},
      {"mcpServer/elicitation/request", R"({"mode":"url","serverName":"docs"})", true},
      {"mcpServer/elicitation/request", R"({"mode":"url","serverName":"docs","url":"https://u:p@example.com"})", true},
      {"mcpServer/elicitation/request", R"({"mode":"url","serverName":"vaded_apps","url":"https://example.com"})", true},
      // An empty server name is no reason to decline; opening it is refused later.
      {"mcpServer/elicitation/request", R"({"mode":"url","serverName":"","url":"https://example.com/x"})", false},
      {"mcpServer/elicitation/request", R"({"mode":"form","url":"http://example.com/x"})", false},
      {"mcpServer/elicitation/request", R"({"mode":1,"url":"http://example.com/x"})", false},
      {"mcpServer/elicitation/request", R"({"url":"http://example.com/x"})", false},
      {"item/tool/requestUserInput", R"({"mode":"url","url":"http://example.com/x"})", false},
  };
  for (const auto& testCase : cases) {
    auto params = foundation::readJson(testCase.params).value();
    auto object = *params.ifObject();
    object["threadId"] = "t";
    object["turnId"] = "u";
    object["itemId"] = "i";
    const VadedJSONValue withScope(object);
    const auto identity =
        AgentRuntimeServerRequestIdentity::init(VadedRequestID::integer(1), testCase.method, withScope).value();
    EXPECT_EQ(isUnopenableURLElicitation(identity, withScope), testCase.unopenable) << testCase.params;
  }
}

}  // namespace
}  // namespace wayfern
