#include "app/home/toolbar/home_account_area_content.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Area = HomeAccountAreaContent::Case;
using State = CorvaneAccountState;

CorvaneUserProfile person(std::string avatarURL) {
  CorvaneUserProfile profile;
  profile.id = "user-1";
  profile.nickname = "Ada";
  profile.avatarURL = std::move(avatarURL);
  return profile;
}

TEST(HomeAccountAreaContentTest, TheFirstCaseThatAppliesIsShown) {
  const auto identified = CorvaneAuthenticatedAccount::identified(person("https://images.example/ada.png"));
  const CorvaneSignInAttemptID attempt{foundation::Uuid::random()};
  struct AreaCase {
    const char* name;
    State state;
    bool canSignIn;
    bool awaiting;
    HomeAccountAreaContent content;
  };
  const AreaCase cases[] = {
      {"identified", State::Refreshing{identified}, false, false, {Area::signedIn, "Ada", "https://images.example/ada.png"}},
      {"a picture not on https", State::Refreshing{CorvaneAuthenticatedAccount::identified(person("http://images.example/a"))},
       false, false, {Area::signedIn, "Ada", std::nullopt}},
      {"a picture without a host", State::Refreshing{CorvaneAuthenticatedAccount::identified(person("https:///a.png"))},
       false, false, {Area::signedIn, "Ada", std::nullopt}},
      // A credential alone is no signed-in user: the later cases decide.
      {"credential only, refreshing", State::Refreshing{CorvaneAuthenticatedAccount::credentialEstablished()}, false, false,
       {Area::unavailable, {}, std::nullopt}},
      {"signing in", State::SigningIn{attempt, std::nullopt}, false, true, {Area::signingIn, {}, std::nullopt}},
      {"signed out", State::SignedOut{}, true, false, {Area::signIn, {}, std::nullopt}},
      {"idle", State::Idle{}, false, true, {Area::awaitingAccount, {}, std::nullopt}},
      {"nothing applies", State::SignedOut{}, false, false, {Area::unavailable, {}, std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(homeAccountAreaContent(c.state, c.canSignIn, c.awaiting), c.content) << c.name;
}

}  // namespace
}  // namespace wayfern
