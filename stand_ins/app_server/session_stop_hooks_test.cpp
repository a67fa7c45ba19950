#include "stand_ins/app_server/session_stop_hooks.hpp"

#include <gtest/gtest.h>

namespace stand_in {
namespace {

TEST(SessionStopHooks, TheCommandHooksOfEveryStopOverrideAreReadInOrder) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<SessionStopHook> hooks;
  };
  const std::vector<Case> cases = {
      {"one hook",
       {"app", "-c", R"(hooks.Stop=[{hooks=[{type="command",async=false,timeout=15,command="'/a b' 'c'"}]}])"},
       {{"'/a b' 'c'", false, 15}}},
      {"escapes in the command",
       {"app", "-c", R"(hooks.Stop=[{hooks=[{type="command",async=false,command="say \"hi\" \\ \u00e9"}]}])"},
       {{"say \"hi\" \\ \u00e9", false}}},
      {"an asynchronous hook and a second table",
       {"app", "-c",
        R"(hooks.Stop=[{hooks=[{type="command",async=true,command="x"}]},{hooks=[{async=false,command="y",timeout=2}]}])"},
       {{"x", true}, {"y", false, 2}}},
      {"an override without -c, and other overrides",
       {"app", R"(hooks.Stop=[{hooks=[{command="x"}]}])", "-c", "model=\"m\""},
       {}},
      {"a command that does not end", {"app", "-c", R"(hooks.Stop=[{hooks=[{command="x]}])"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(sessionStopHooks(c.arguments), c.hooks) << c.name;
}

}  // namespace
}  // namespace stand_in
