#include "app/account/account_client/api/macos_corvane_client_identity.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace wayfern {
namespace {

using IdentityFailure = MacOSCorvaneClientIdentityFailure;

TEST(MacOSCorvaneClientIdentity, ProductionIdentityValidatesAndNamesTheClient) {
  const auto& production = MacOSCorvaneClientIdentity::production();
  EXPECT_TRUE(production.validate().has_value());
  EXPECT_EQ(production.environment, CorvaneServiceEnvironment::production);
  EXPECT_EQ(production.modelServiceAuthentication, CorvaneModelServiceAuthentication::jwt("corvane-talvo"));
  EXPECT_EQ(production.nativeApplicationID, "corvane_talvo");
  EXPECT_EQ(production.apiApplicationName, "corvane_talvo_mac");
  EXPECT_TRUE(production.webBaseURL.starts_with("https://"));
}

TEST(MacOSCorvaneClientIdentity, ValidationReportsTheFirstBrokenFieldInOrder) {
  struct IdentityCase {
    const char* name;
    std::function<void(MacOSCorvaneClientIdentity&)> change;
    std::optional<IdentityFailure> expected;
  };
  const IdentityCase cases[] = {
      {"web path", [](auto& i) { i.webBaseURL += "/app"; }, IdentityFailure::webBaseURLInvalid},
      {"web port", [](auto& i) { i.webBaseURL += ":443"; }, IdentityFailure::webBaseURLInvalid},
      {"web other host", [](auto& i) { i.webBaseURL = "https://elsewhere.test"; }, IdentityFailure::webBaseURLInvalid},
      {"model path", [](auto& i) { i.modelServiceBaseURL += "/v1"; }, IdentityFailure::modelServiceBaseURLInvalid},
      {"legacy headers", [](auto& i) { i.modelServiceAuthentication = CorvaneModelServiceAuthentication::legacyHeaders(); },
       IdentityFailure::modelServiceAuthenticationInvalid},
      {"other service name", [](auto& i) { i.modelServiceAuthentication = CorvaneModelServiceAuthentication::jwt("x"); },
       IdentityFailure::modelServiceAuthenticationInvalid},
      {"128 letters", [](auto& i) { i.nativeApplicationID = std::string(128, 'a'); }, std::nullopt},
      {"129 letters", [](auto& i) { i.nativeApplicationID = std::string(129, 'a'); }, IdentityFailure::nativeApplicationIDInvalid},
      {"empty", [](auto& i) { i.nativeApplicationID = ""; }, IdentityFailure::nativeApplicationIDInvalid},
      {"blank", [](auto& i) { i.nativeApplicationID = "a b"; }, IdentityFailure::nativeApplicationIDInvalid},
      {"dot", [](auto& i) { i.nativeApplicationID = "a.b"; }, IdentityFailure::nativeApplicationIDInvalid},
      {"slash", [](auto& i) { i.nativeApplicationID = "a/b"; }, IdentityFailure::nativeApplicationIDInvalid},
      {"other script", [](auto& i) { i.nativeApplicationID = "\u5e94\u7528_\u0430\u043f-1"; }, std::nullopt},
      {"api name", [](auto& i) { i.apiApplicationName = "talvo mac"; }, IdentityFailure::apiApplicationNameInvalid},
      {"several wrong: first wins", [](auto& i) { i.apiApplicationName = ""; i.webBaseURL = "http://x"; },
       IdentityFailure::webBaseURLInvalid},
  };
  for (const auto& c : cases) {
    MacOSCorvaneClientIdentity identity = MacOSCorvaneClientIdentity::production();
    c.change(identity);
    const auto checked = identity.validate();
    if (c.expected) {
      ASSERT_FALSE(checked.has_value()) << c.name;
      EXPECT_EQ(checked.error(), *c.expected) << c.name;
    } else {
      EXPECT_TRUE(checked.has_value()) << c.name;
    }
  }
}

}  // namespace
}  // namespace wayfern
