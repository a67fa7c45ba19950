#include "app/shared_values/account/corvane_user_profile.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wayfern {
namespace {

TEST(CorvaneUserProfile, ValidationChecksTheIdentifierThenTheAvatarAddress) {
  using ProfileFailure = CorvaneAccountValidationFailure;
  struct Case {
    std::string id;
    std::string avatarURL;
    std::optional<ProfileFailure> expected;
  };
  const Case cases[] = {
      {"  \n", "", ProfileFailure::userIDEmpty()},
      {"", "http://bad", ProfileFailure::userIDEmpty()},
      {" a ", "", std::nullopt},
      {"u", "http://example.test/a.png", ProfileFailure::avatarURLInvalid()},
      {"u", "https:///a.png", ProfileFailure::avatarURLInvalid()},
      {"u", "HTTPS://example.test/a.png", ProfileFailure::avatarURLInvalid()},
      {"u", "not a url", ProfileFailure::avatarURLInvalid()},
      {"u", "/relative.png", ProfileFailure::avatarURLInvalid()},
      {"u", "https://example.test/a.png", std::nullopt},
  };
  for (const auto& c : cases) {
    CorvaneUserProfile profile{c.id, "", "", c.avatarURL, "", ""};
    const auto checked = profile.validated();
    if (c.expected) {
      ASSERT_FALSE(checked.has_value()) << c.id << " " << c.avatarURL;
      EXPECT_EQ(checked.error(), *c.expected) << c.id << " " << c.avatarURL;
    } else {
      EXPECT_TRUE(checked.has_value()) << c.id << " " << c.avatarURL;
    }
  }
  const CorvaneUserProfile blanks{" a ", "", "", "", "", ""};
  EXPECT_EQ(blanks.id, " a ");
}

TEST(CorvaneUserProfile, DisplayNameIsTheFirstNonEmptyOfNicknameEmailAndPhoneElseTheIdentifier) {
  EXPECT_EQ((CorvaneUserProfile{"id", "mail", "phone", "", "", ""}).displayName(), "mail");
  EXPECT_EQ((CorvaneUserProfile{"id", "", "phone", "", "", ""}).displayName(), "phone");
  EXPECT_EQ((CorvaneUserProfile{"id", "mail", "", "", "", " "}).displayName(), " ");
  EXPECT_EQ((CorvaneUserProfile{"id", "", "", "", "", ""}).displayName(), "id");
}

TEST(CorvaneUserProfile, AvatarURLIsGivenOnlyForAnHttpsAddressWithAHost) {
  EXPECT_EQ((CorvaneUserProfile{"u", "", "", "", "", ""}).validatedAvatarURL(), std::nullopt);
  EXPECT_EQ((CorvaneUserProfile{"u", "", "", "https://cdn.example.test/a.png?s=1", "", ""}).validatedAvatarURL(),
            "https://cdn.example.test/a.png?s=1");
}

}  // namespace
}  // namespace wayfern
