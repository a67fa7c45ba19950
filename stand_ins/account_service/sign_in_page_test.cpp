// The account service stand-in as the program the local set-up starts: its local account's sign-in page,
// opened over HTTPS as the application opens it in a browser, leads to the application's deep link with
// the issued token and the attempt's nonce.
#include <signal.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/child_process.hpp"
#include "stand_ins/account_service/account_service_stand_in.hpp"
#include "stand_ins/oauth_issuer/test_browser.hpp"

namespace stand_ins {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

const std::string kPageNonce(64, 'a');

class SignInPageTest : public ::testing::Test {
 protected:
  SignInPageTest() {
    auto started =
        platform::ChildProcess::spawn(foundation::testing::buildPath("STAND_IN_ACCOUNT_SERVICE_PATH"), {}, {});
    if (!started) throw std::runtime_error(started.error().describe());
    program_.emplace(std::move(*started));
    output_.emplace(program_->standardOutput());
    origin_ = output_->readLine().value_or("");
  }

  BrowserStep fetch(const std::string& pathAndQuery) {
    return browser_fetch(origin_ + pathAndQuery, {.certificateAuthority = AccountServiceStandIn::certificateAuthorityFile(), .connectTo = ""});
  }

  std::optional<platform::ChildProcess> program_;
  std::optional<foundation::testing::PipeReader> output_;
  std::string origin_;
};

TEST_F(SignInPageTest, TheLocalAccountsPageLeadsToTheDeepLinkWithTheIssuedTokenAndTheNonce) {
  ASSERT_TRUE(std::regex_match(origin_, std::regex(R"(https://127\.0\.0\.1:\d+)"))) << origin_;
  const auto page = fetch("/en/auth/native?native_port=50123&native_nonce=" + kPageNonce + "&app=corvane_talvo");
  ASSERT_EQ(page.status, 200) << page.failure;
  EXPECT_TRUE(page.content_type.starts_with("text/html")) << page.content_type;
  EXPECT_NE(page.body.find("Continue as Person"), std::string::npos) << page.body;

  // The person follows the page's link; the browser is sent on to the application's URL scheme.
  std::smatch link;
  ASSERT_TRUE(std::regex_search(page.body, link, std::regex(R"(id="continue" href="([^"]+)\")"))) << page.body;
  const auto completion = fetch(std::regex_replace(link[1].str(), std::regex("&amp;"), "&"));
  EXPECT_EQ(completion.status, 302);
  EXPECT_EQ(completion.location, "corvane-talvo://auth/native-callback?token=" +
                                     std::string(AccountServiceStandIn::kIssuedAccessToken) + "&nonce=" + kPageNonce);

  // The program ends on SIGTERM.
  ASSERT_TRUE(program_->sendSignal(SIGTERM));
  const auto ended = program_->waitForExit(kWaitLimit);
  ASSERT_TRUE(ended && *ended);
  EXPECT_EQ((*ended)->kind, platform::ChildTermination::Kind::exited);
  EXPECT_EQ((*ended)->status, 0);
}

TEST_F(SignInPageTest, ALinkWithoutAProperNonceOrPortIsRefused) {
  const std::string upper(64, 'A');
  for (const std::string& pathAndQuery : std::vector<std::string>{
           "/en/auth/native?native_port=50123", "/en/auth/native?native_port=50123&native_nonce=abc",
           "/en/auth/native?native_port=50123&native_nonce=" + upper,
           "/en/auth/native?native_port=0&native_nonce=" + kPageNonce,
           "/en/auth/native?native_port=70000&native_nonce=" + kPageNonce, "/en/auth/native?native_nonce=" + kPageNonce,
        "/en/auth/native/complete?native_nonce=" + upper, "/en/auth/native/complete"}) {
    const auto answer = fetch(pathAndQuery);
    EXPECT_EQ(answer.status, 400) << pathAndQuery;
    EXPECT_TRUE(answer.location.empty()) << pathAndQuery;
  }
  EXPECT_EQ(fetch("/en/extra/auth/native?native_port=50123&native_nonce=" + kPageNonce).status, 404);
}

}  // namespace
}  // namespace stand_ins
