#include "app/shared_values/conversation_external_url.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {
namespace {

using enum ConversationExternalURLOpenFailure;

ConversationExternalURLRequest fromElicitation(std::string serverName, std::string url) {
  return {{ConversationExternalURLSource::McpElicitation{std::move(serverName)}}, std::move(url)};
}

ConversationExternalURLRequest fromMarkdown(std::string url) {
  return {{ConversationExternalURLSource::Markdown{}}, std::move(url)};
}

// The cases live in a file the conversation page's tests read too, so that the page keeps as links exactly
// the addresses this rule opens. An address that passes is handed on as written (scheme and host compare
// lowercased, nothing is rewritten).
TEST(ConversationExternalURLTest, OnlyAbsoluteHttpsAddressesWithAHostAndNoCredentialsPass) {
  const auto& casesPath = foundation::testing::buildPath("CT_EXTERNAL_URL_CASES");
  std::ifstream file(casesPath);
  ASSERT_TRUE(file) << casesPath;
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const auto cases = foundation::readJson(text);
  ASSERT_TRUE(cases && cases->ifArray()) << casesPath;
  ASSERT_FALSE(cases->ifArray()->empty());
  for (const auto& testCase : *cases->ifArray()) {
    const std::string* url = testCase.findString("url");
    ASSERT_NE(url, nullptr);
    const auto outcome = validateConversationExternalURL(fromMarkdown(*url));
    if (const std::string* refused = testCase.findString("refused")) {
      ASSERT_FALSE(outcome) << *url;
      EXPECT_EQ(foundation::caseName(outcome.error()), *refused) << *url;
    } else {
      EXPECT_EQ(outcome, *url);
    }
  }
}

TEST(ConversationExternalURLTest, TheVadedAppsServerStaysOnTheServicesHosts) {
  for (const auto* accepted : {"https://vodidud.com/x", "https://apps.VODIDUD.com/x", "https://vodidud-staging.com",
                               "https://a.b.vodidud-staging.com/"}) {
    EXPECT_TRUE(validateConversationExternalURL(fromElicitation("vaded_apps", accepted))) << accepted;
  }
  for (const auto* refused : {"https://evilvodidud.com/", "https://vodidud.com.example.org/", "https://example.com/"}) {
    EXPECT_EQ(validateConversationExternalURL(fromElicitation("vaded_apps", refused)),
              std::unexpected(untrustedVadedAppsHost))
        << refused;
  }
  // Any other server, even the same name in other letters, may name any host.
  EXPECT_TRUE(validateConversationExternalURL(fromElicitation("Vaded_Apps", "https://example.com/")));
  EXPECT_TRUE(validateConversationExternalURL(fromElicitation("docs", "https://example.com/")));
}

}  // namespace
}  // namespace wayfern
