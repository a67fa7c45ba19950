// The stand-in browser as `./dev run` starts it for the application's sign-in page: it reaches the
// account service stand-in under its host name at a loopback port through the development network variables, and hands
// the deep link of the local account to `gio open` (here a script that keeps its arguments).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "stand_ins/account_service/account_service_stand_in.hpp"

namespace stand_ins {
namespace {

using namespace std::chrono_literals;

const std::string kBrowsedNonce(64, 'b');

class StandInBrowserTest : public ::testing::Test {
 protected:
  StandInBrowserTest() {
    foundation::testing::writeTestFile(directory_.path() / "bin/gio",
                                       "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + opened().string() + "\"\n");
    std::filesystem::permissions(directory_.path() / "bin/gio", std::filesystem::perms::owner_all);
  }

  // The exit status of the browser opening `url` with the development network given.
  int browse(const std::string& url, const std::string& connectTo) {
    auto browser = platform::ChildProcess::spawn(
        foundation::testing::buildPath("STAND_IN_BROWSER_PATH"), {url},
        {"PATH=" + (directory_.path() / "bin").string(), "CORVANE_TALVO_DEVELOPMENT_ACCOUNT_CONNECT_TO=" + connectTo,
         "CORVANE_TALVO_DEVELOPMENT_ACCOUNT_CA_FILE=" + AccountServiceStandIn::certificateAuthorityFile()});
    if (!browser) throw std::runtime_error(browser.error().describe());
    const auto ended = browser->waitForExit(60s);
    if (!ended || !*ended || (*ended)->kind != platform::ChildTermination::Kind::exited) return -1;
    return (*ended)->status;
  }

  std::filesystem::path opened() const { return directory_.path() / "opened"; }

  foundation::testing::TemporaryDirectory directory_;
  AccountServiceStandIn accountService_;
};

TEST_F(StandInBrowserTest, ContinuesAsTheLocalAccountAndOpensTheDeepLink) {
  ASSERT_EQ(browse("https://localhost/en/auth/native?native_port=50123&native_nonce=" + kBrowsedNonce +
                       "&app=corvane_talvo",
                   accountService_.connectTo()),
            0);
  EXPECT_EQ(foundation::testing::readTestFile(opened()),
            "open\ncorvane-talvo://auth/native-callback?token=" + std::string(AccountServiceStandIn::kIssuedAccessToken) +
                "&nonce=" + kBrowsedNonce + "\n");
}

TEST_F(StandInBrowserTest, APageWithoutTheLocalAccountOpensNothing) {
  EXPECT_EQ(browse("https://localhost/en/auth/native?native_port=50123", accountService_.connectTo()), 1);
  EXPECT_FALSE(std::filesystem::exists(opened()));
}

}  // namespace
}  // namespace stand_ins
