#pragma once
// For the VodiDUD page's tests over the real service: the service with the stand-in relay attached and a
// credential stored, the maker account behind Connect, and the sign-in program's lines.
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/account/account_services/testing/vodidud_service_world.hpp"
#include "app/home/account/testing/home_account_world.hpp"

namespace wayfern::testing {

inline const std::string kVodiDUDPageSignInPage = "https://auth.vodidud.test/oauth/authorize?state=s";

// The program's "connected" line for "acc-1", its credential valid for ten minutes, with `extra` members.
inline std::string vodidudPageConnectedLine(const std::string& extra = "") {
  return "line {\"state\":\"connected\",\"accountID\":\"acc-1\",\"email\":\"person@example.test\",\"plan\":\"plus\","
         "\"expiresAt\":" +
         std::to_string(static_cast<long long>(secondsSince1970() + 600)) + extra + "}\n";
}

// The relay attached with nothing stored, then a credential stored for "acc-1"; the program reports
// "notConnected" to a status run.
inline void prepareVodiDUDPageService(VodiDUDServiceWorld& world) {
  world.script("status", "line {\"state\":\"notConnected\"}\n");
  world.startRelay();
  world.waitForState([](const VodiDUDServiceSnapshot& state) { return state.credentialStatusKnown; });
  world.storeCredential("aaa.bbb.ccc", "acc-1");
}

// A maker account service over the stand-in; signed in when `signedIn`.
inline CorvaneAccountAccess vodidudPageMakerAccount(HomeAccountWorld& accounts, bool signedIn) {
  auto service = accounts.compose(SignInPerson::signsIn);
  if (signedIn) {
    auto done = foundation::testing::futureOfAwaitable(accounts.io().get_executor(),
                                                       service->signIn(CorvaneNativeLoginLocale::english));
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready || !done.get()) {
      throw std::runtime_error("no maker sign-in");
    }
  }
  return CorvaneAccountAccess{service};
}

}  // namespace wayfern::testing
