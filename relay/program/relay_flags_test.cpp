#include "relay/program/relay_flags.hpp"

#include <gtest/gtest.h>

namespace relay {
namespace {

TEST(RelayFlags, OneOrTwoDashesValuesAfterEqualsAndPositionals) {
  const auto flags = parseRelayFlags({"--upstream-base-url", "https://a/llm/v1", "-service-name=corvane-talvo",
                                      "-recovery-media-dir", "/tmp/m", "rest", "-version"});
  ASSERT_TRUE(flags.has_value());
  EXPECT_EQ(flags->upstreamBaseURL, "https://a/llm/v1");
  EXPECT_EQ(flags->serviceName, "corvane-talvo");
  EXPECT_EQ(flags->recoveryMediaDirectory, "/tmp/m");
  EXPECT_FALSE(flags->version);
  EXPECT_EQ(flags->positional, (std::vector<std::string>{"rest", "-version"}));
  EXPECT_TRUE(parseRelayFlags({"--version=true"})->version);
  EXPECT_FALSE(parseRelayFlags({"-version=false"})->version);
  EXPECT_EQ(parseRelayFlags({"--", "-version"})->positional, (std::vector<std::string>{"-version"}));
}

TEST(RelayFlags, ParseFailures) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-h"}, "flag: help requested"},
      {{"--help"}, "flag: help requested"},
      {{"-other"}, "flag provided but not defined: -other"},
      {{"-service-name"}, "flag needs an argument: -service-name"},
      {{"-version=maybe"}, "invalid boolean value \"maybe\" for -version: parse error"},
  };
  for (const auto& [arguments, failure] : cases) {
    const auto flags = parseRelayFlags(arguments);
    ASSERT_FALSE(flags.has_value()) << arguments.front();
    EXPECT_EQ(flags.error(), failure);
  }
}

}  // namespace
}  // namespace relay
