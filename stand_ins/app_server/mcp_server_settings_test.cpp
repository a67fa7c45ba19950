#include "stand_ins/app_server/mcp_server_settings.hpp"

#include <gtest/gtest.h>

namespace stand_in {
namespace {

TEST(McpServerSettings, TheOverridesOfEachServerAreReadAndTheOthersLeftAside) {
  const auto read = mcpServerSettings({"app",
                                       "-c",
                                       R"(mcp_servers.b.command="/opt/node")",
                                       "-c",
                                       R"(mcp_servers.b.args=["/owned/entry.mjs","a \"b\""])",
                                       "-c",
                                       R"(mcp_servers.b.cwd="/owned")",
                                       "-c",
                                       R"(mcp_servers.b.env_vars=["HOME","X"])",
                                       "-c",
                                       R"(mcp_servers.b.env.CT_KIND="owned")",
                                       "-c",
                                       R"(mcp_servers.b.env.CT_PATH="/a/b.mjs")",
                                       "-c",
                                       "mcp_servers.b.startup_timeout_sec=30",
                                       "-c",
                                       "mcp_servers.b.tool_timeout_sec=3600",
                                       "-c",
                                       R"(mcp_servers.b.tools.run_browser.approval_mode="auto")",
                                       "-c",
                                       R"(mcp_servers.a.command="tool")",
                                       R"(mcp_servers.c.command="not after -c")",
                                       "-c",
                                       R"(model="m")"});
  ASSERT_EQ(read.servers.size(), 2u);
  EXPECT_EQ(read.servers[0], (McpServerSettings{"a", "tool", {}, "", {}, {}}));
  EXPECT_EQ(read.servers[1], (McpServerSettings{"b",
                                                "/opt/node",
                                                {"/owned/entry.mjs", "a \"b\""},
                                                "/owned",
                                                {"HOME", "X"},
                                                {{"CT_KIND", "owned"}, {"CT_PATH", "/a/b.mjs"}},
                                                std::chrono::seconds(30),
                                                std::chrono::seconds(3600)}));
  EXPECT_TRUE(read.problems.empty());
}

TEST(McpServerSettings, AValueOfTheWrongTypeOrAServerWithoutCommandIsReported) {
  struct Case {
    std::string override;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {R"(mcp_servers.b.args="/one/text")",
       "ignored the override mcp_servers.b.args=\"/one/text\": its value is not of its key's type"},
      {R"(mcp_servers.b.env.X=3)", "ignored the override mcp_servers.b.env.X=3: its value is not of its key's type"},
      {R"(mcp_servers.b.cwd=/unquoted)",
       "ignored the override mcp_servers.b.cwd=/unquoted: its value is not of its key's type"},
      {R"(mcp_servers.b.tool_timeout_sec=0)",
       "ignored the override mcp_servers.b.tool_timeout_sec=0: its value is not of its key's type"},
      {R"(mcp_servers.nokey="x")", "ignored the override mcp_servers.nokey=\"x\": no server and key"},
  };
  for (const auto& c : cases) {
    const auto read = mcpServerSettings({"app", "-c", R"(mcp_servers.b.command="/x")", "-c", c.override});
    ASSERT_EQ(read.problems.size(), 1u) << c.override;
    EXPECT_EQ(read.problems.front(), c.problem);
    EXPECT_EQ(read.servers.size(), 1u) << "the server is still started with what could be read";
  }
  const auto noCommand = mcpServerSettings({"app", "-c", R"(mcp_servers.b.args=[])"});
  EXPECT_TRUE(noCommand.servers.empty());
  EXPECT_EQ(noCommand.problems, std::vector<std::string>{"the MCP server b has no command and is not started"});
}

TEST(McpServerSettings, TheServerGetsOnlyTheNamedVariablesWeHaveAndItsOwn) {
  const McpServerSettings server{
      "b", "/x", {}, "", {"HOME", "ABSENT", "SHARED"}, {{"SHARED", "its own"}, {"OWN", "1"}}};
  EXPECT_EQ(mcpServerEnvironment(server, {{"HOME", "/h"}, {"PATH", "/bin"}, {"SHARED", "ours"}, {"DISPLAY", ":1"}}),
            (std::vector<std::string>{"HOME=/h", "OWN=1", "SHARED=its own"}));
}

}  // namespace
}  // namespace stand_in
