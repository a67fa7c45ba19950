// The VodiDUD connection across the real programs: the sign-in program signs in against the stand-in
// issuer (the test browser plays the person) and stores the credential in a private Secret Service; the
// model service reads its status through the driver, hands the stored credential to the stand-in relay's
// control channel under the current epoch, and a refresh rotates it there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/account/account_services/testing/vodidud_program_sign_in.hpp"
#include "app/account/account_services/testing/vodidud_service_world.hpp"
#include "foundation/testing/build_paths.hpp"
#include "platform/keychain/private_secret_service.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/oauth_issuer/stand_in_issuer.hpp"

namespace wayfern {
namespace {

using testing::VodiDUDServiceWorld;

// What the sign-in program's test build needs to reach the stand-in issuer and the Secret Service.
std::vector<std::string> signInEnvironment(const std::string& issuer) {
  std::vector<std::string> variables{"CORVANE_TALVO_TEST_VODIDUD_ISSUER=" + issuer,
                                     "VADED_REFRESH_TOKEN_URL_OVERRIDE=" + issuer + "/oauth/token",
                                     "VADED_CA_CERTIFICATE=" + stand_ins::testCaCertificate()};
  for (const std::string& variable : vodidudLoginSessionEnvironment()) variables.push_back(variable);
  return variables;
}

std::string storedAccessToken() {
  platform::SecretServiceKeychain keychain;
  const auto read = keychain.copyData(platform::vodidudSessionItem());
  const auto record = foundation::readJson(std::string(read.data.begin(), read.data.end()));
  const foundation::Json* tokens = record ? record->find("tokens") : nullptr;
  return tokens && tokens->findString("access_token") ? *tokens->findString("access_token") : std::string();
}

TEST(VodiDUDConnectionEndToEndTest, TheSignedInCredentialReachesTheRelayUnderTheCurrentEpochAndARefreshRotatesIt) {
  stand_ins::StandInIssuer issuer(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"),
                                  {"--account-id", "acc-9"});
  VodiDUDServiceWorld world(foundation::testing::buildPath("SIGNIN_PROGRAM_PATH"),
                            signInEnvironment(issuer.base_url()));

  // The person signs in through the program, as a connect would run it.
  ASSERT_TRUE(testing::signInThroughTheProgram(world.package(), signInEnvironment(issuer.base_url())));
  const std::string firstToken = storedAccessToken();
  ASSERT_FALSE(firstToken.empty());

  world.startRelay();
  world.waitForState([](const VodiDUDServiceSnapshot& state) { return state.relaySynchronized; });
  EXPECT_EQ(world.state().accountID, "acc-9");
  EXPECT_EQ(world.relayState("vodiDUDToken"), "\"" + firstToken + "\"");
  EXPECT_EQ(world.relayState("vodiDUDAccount"), "\"acc-9\"");
  EXPECT_EQ(world.relayState("vodiDUDEpoch"), "1");
  EXPECT_EQ(world.relayState("vodiDUDCredentialRevision"),
            "\"" + world.run(world.service().credentialRevision()).text() + "\"");

  ASSERT_EQ(world.run(world.service().refreshCredential()), VodiDUDModelServiceActor::Result());
  const std::string secondToken = storedAccessToken();
  EXPECT_NE(secondToken, firstToken);
  EXPECT_EQ(world.relayState("vodiDUDToken"), "\"" + secondToken + "\"");
  EXPECT_EQ(world.relayState("vodiDUDEpoch"), "2");
  EXPECT_EQ(world.relayState("vodiDUDCredentialRevision"),
            "\"" + world.run(world.service().credentialRevision()).text() + "\"");
}

}  // namespace
}  // namespace wayfern
