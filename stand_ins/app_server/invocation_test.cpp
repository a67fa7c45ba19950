#include "stand_ins/app_server/invocation.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace stand_in {
namespace {

TEST(Invocation, ReadsOnlyItsOwnArguments) {
  const struct {
    std::vector<std::string> arguments;
    CommandLine expected;
  } cases[] = {
      {{"vaded-app-server"}, {}},
      {{"vaded-app-server", "--version"}, {true, std::nullopt}},
      {{"vaded-app-server", "--scenario", "/tmp/s.json"}, {false, "/tmp/s.json"}},
      {{"vaded-app-server", "-c", "x=1", "--listen", "stdio://", "--strict-config", "--scenario", "s.json", "--version"},
       {true, "s.json"}},
      {{"vaded-app-server", "-c", "--version"}, {true, std::nullopt}},
  };
  for (const auto& [arguments, expected] : cases) {
    EXPECT_EQ(parseCommandLine(arguments), expected) << arguments.size();
  }
  EXPECT_EQ(parseCommandLine({"vaded-app-server", "--scenario"}),
            std::unexpected(CommandLineFailure{"--scenario needs a path"}));
}

TEST(Invocation, SplitsEnvironmentEntriesAtTheFirstEqualsSign) {
  const char* entries[] = {"A=1", "B=x=y", "EMPTY=", "BARE", "A=second", nullptr};
  EXPECT_EQ(environmentFromEntries(entries), (Environment{{"A", "1"}, {"B", "x=y"}, {"EMPTY", ""}, {"BARE", ""}}));
  EXPECT_TRUE(environmentFromEntries(nullptr).empty());
}

TEST(Invocation, TheLaunchRecordHoldsArgumentsEnvironmentAndProcessID) {
  const Invocation invocation{{"/bin/vaded-app-server", "-c", "a=\"b\""}, {{"HOME", "/root"}, {"LANG", "C"}}};
  const std::string record = launchRecordJSON(invocation, 42);
  EXPECT_EQ(record,
            R"({"argv":["/bin/vaded-app-server","-c","a=\"b\""],"environment":{"HOME":"/root","LANG":"C"},"pid":42})"
            "\n");
}

}  // namespace
}  // namespace stand_in
