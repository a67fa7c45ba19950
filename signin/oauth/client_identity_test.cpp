#include "signin/oauth/client_identity.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vaded_login::auth::default_client {
namespace {

TEST(ClientIdentityTest, HeaderValuesOriginatorAndUserAgent) {
  EXPECT_TRUE(is_valid_header_value("tab\tand \xC3\xA9"));
  EXPECT_TRUE(is_valid_header_value(""));
  EXPECT_FALSE(is_valid_header_value("line\nfeed"));
  EXPECT_FALSE(is_valid_header_value("del\x7F"));

  ::unsetenv("VADED_INTERNAL_ORIGINATOR_OVERRIDE");
  EXPECT_EQ(originator(), (Originator{"vaded_cli_rs", "vaded_cli_rs"}));
  ::setenv("VADED_INTERNAL_ORIGINATOR_OVERRIDE", "bad\noriginator", 1);
  EXPECT_EQ(get_originator_value(std::nullopt).value, "vaded_cli_rs");
  ::unsetenv("VADED_INTERNAL_ORIGINATOR_OVERRIDE");

  const std::string agent = get_vaded_user_agent("xterm/1");
  EXPECT_TRUE(agent.starts_with("vaded_cli_rs/0.156.0 (")) << agent;
  EXPECT_TRUE(agent.ends_with(") xterm/1")) << agent;
  const std::string sanitized = get_vaded_user_agent("t\x01\xC3\xA9");
  EXPECT_TRUE(sanitized.ends_with(") t__")) << sanitized;

  const auto headers = default_headers("xterm/1");
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].first, "originator");
  EXPECT_EQ(headers[1], (std::pair<std::string, std::string>{"user-agent", agent}));
}

}  // namespace
}  // namespace vaded_login::auth::default_client
