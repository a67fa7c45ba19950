// corvane-talvo-vodidud-login as the application runs it: a child process with a home directory, its
// JSON lines on standard output and its exit status; the credential in the Secret Service.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/keychain/private_secret_service.hpp"
#include "platform/keychain/secret_service_keychain.hpp"
#include "platform/keychain/vodidud_session_item.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/oauth_issuer/stand_in_issuer.hpp"
#include "stand_ins/oauth_issuer/test_browser.hpp"
#include "stand_ins/proxy_server/proxy_server_stand_in.hpp"
#include "stand_ins/vodidud_backend/vodidud_backend_stand_in.hpp"

namespace {

using foundation::testing::kWaitLimit;
const platform::testing::PrivateSecretServiceGuard privateSecretService;

struct ProgramRun {
  std::vector<std::string> lines;
  int status = -1;
};

class SigninProgramTest : public ::testing::Test {
 protected:
  std::string home() const { return (directory_.path() / "Application Support" / "VodiDUD Login").string(); }

  // The application's environment, plus what reaching the Secret Service needs on Linux and the
  // stand-ins' addresses, with the test authority that the backend stand-in's certificate comes from.
  std::vector<std::string> environment(const std::string& issuer) const {
    std::vector<std::string> variables = {"HOME=" + directory_.path().string(), "LANG=en_US.UTF-8",
                                          "PATH=/usr/bin:/bin:/usr/sbin:/sbin",
                                          "CORVANE_TALVO_TEST_VODIDUD_ISSUER=" + issuer,
                                          "VADED_REFRESH_TOKEN_URL_OVERRIDE=" + issuer + "/oauth/token",
                                          "CORVANE_TALVO_TEST_VODIDUD_BACKEND=" + backendBaseURL_,
                                          "VADED_CA_CERTIFICATE=" + stand_ins::testCaCertificate()};
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
      if (const char* value = std::getenv(name)) variables.push_back(std::string(name) + "=" + value);
    }
    variables.insert(variables.end(), extraEnvironment_.begin(), extraEnvironment_.end());
    return variables;
  }

  // Runs one operation; `duringRun` gets each line as it arrives (the login's browser step).
  ProgramRun run(const std::string& operation, const std::string& issuer = "http://127.0.0.1:9",
                 const std::function<void(const std::string&)>& duringRun = {}) {
    auto child =
        platform::ChildProcess::spawn(platform::ExecutableFile(foundation::testing::buildPath("SIGNIN_PROGRAM_PATH")),
                                      {operation, home()}, environment(issuer));
    EXPECT_TRUE(child.has_value());
    ProgramRun result;
    if (!child) return result;
    foundation::testing::PipeReader reader(child->standardOutput());
    while (auto line = reader.readLine(std::chrono::seconds(60))) {
      result.lines.push_back(*line);
      if (duringRun) duringRun(*line);
    }
    const auto ended = child->waitForExit(std::chrono::seconds(30));
    if (ended && *ended) result.status = (*ended)->status;
    return result;
  }

  ProgramRun login(const stand_ins::StandInIssuer& issuer) {
    return run("login", issuer.base_url(), [](const std::string& line) {
      const auto record = foundation::readJson(line);
      if (!record || !record->findString("authorizationURL")) return;
      const auto steps = stand_ins::browser_open(*record->findString("authorizationURL"));
      EXPECT_EQ(steps.back().status, 200);
    });
  }

  static foundation::Json storedItem() {
    platform::SecretServiceKeychain keychain;
    const platform::KeychainRead read = keychain.copyData(platform::vodidudSessionItem());
    if (read.status != platform::kKeychainSuccess) return nullptr;
    return foundation::readJson(std::string(read.data.begin(), read.data.end())).value_or(nullptr);
  }

  // GNOME's proxy settings as GLib's key file keeps them in the home the program is given (groups below
  // "/org/gnome/").
  void useDesktopProxySettings(const std::string& settings) {
    const auto folder = directory_.path() / ".config" / "glib-2.0" / "settings";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "keyfile") << settings;
    extraEnvironment_ = {"GSETTINGS_BACKEND=keyfile"};
  }

  foundation::testing::TemporaryDirectory directory_;
  std::string backendBaseURL_ = "https://127.0.0.1:9/backend-api";
  std::vector<std::string> extraEnvironment_;
};

constexpr std::string_view kConnected =
    R"({"accountID":"acc-9","email":"person@example.test","expiresAt":4102444800,"plan":"plus","state":"connected"})";

TEST_F(SigninProgramTest, StatusWithAnEmptyStoreIsNotConnected) {
  const ProgramRun status = run("status");
  EXPECT_EQ(status.lines, std::vector<std::string>{R"({"state":"notConnected"})"});
  EXPECT_EQ(status.status, 0);
}

TEST_F(SigninProgramTest, AClosedStandardOutputEndsTheRunWithStatusOne) {
  auto child =
      platform::ChildProcess::spawn(platform::ExecutableFile(foundation::testing::buildPath("SIGNIN_PROGRAM_PATH")),
                                    {"status", home()}, environment("http://127.0.0.1:9"));
  ASSERT_TRUE(child.has_value());
  child->closeStandardOutput();
  const auto ended = child->waitForExit(std::chrono::seconds(30));
  ASSERT_TRUE(ended && *ended);
  EXPECT_EQ(**ended, (platform::ChildTermination{platform::ChildTermination::Kind::exited, 1}));
}

TEST_F(SigninProgramTest, LoginStoresTheCredentialInTheSecretServiceThenRefreshUsageAndLogout) {
  stand_ins::StandInIssuer issuer(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"),
                                  {"--account-id", "acc-9"});
  const ProgramRun signedIn = login(issuer);
  ASSERT_EQ(signedIn.lines.size(), 2u);
  EXPECT_TRUE(signedIn.lines[0].starts_with(R"({"authorizationURL":")" + issuer.base_url() + "/oauth/authorize?"));
  EXPECT_EQ(signedIn.lines[1], kConnected);
  EXPECT_EQ(signedIn.status, 0);

  // What the application reads of the item: the access token and the account id of "tokens".
  const foundation::Json stored = storedItem();
  ASSERT_NE(stored.find("tokens"), nullptr);
  EXPECT_EQ(*stored.find("tokens")->findString("account_id"), "acc-9");
  const std::string firstAccessToken = *stored.find("tokens")->findString("access_token");

  EXPECT_EQ(run("status").lines, std::vector<std::string>{std::string(kConnected)});
  const ProgramRun refreshed = run("refresh", issuer.base_url());
  EXPECT_EQ(refreshed.lines, std::vector<std::string>{std::string(kConnected)});
  EXPECT_EQ(refreshed.status, 0);
  EXPECT_NE(*storedItem().find("tokens")->findString("access_token"), firstAccessToken);
  {
    auto backend = platform::ChildProcess::spawn(
        platform::ExecutableFile(foundation::testing::buildPath("STAND_IN_VODIDUD_BACKEND_PATH")), {"--port", "0"}, {});
    ASSERT_TRUE(backend.has_value());
    const auto listening = foundation::testing::PipeReader(backend->standardOutput()).readLine();
    ASSERT_TRUE(listening && listening->starts_with("listening on "));
    backendBaseURL_ = "https://127.0.0.1:" + listening->substr(13) + "/backend-api";
    const ProgramRun usage = run("usage", issuer.base_url());
    EXPECT_EQ(usage.status, 0);
    ASSERT_EQ(usage.lines.size(), 1u);
    const auto record = foundation::readJson(usage.lines[0]);
    ASSERT_TRUE(record && record->find("rateLimits") && record->find("rateLimits")->ifArray()) << usage.lines[0];
    EXPECT_EQ(*record->find("rateLimits")->ifArray()->front().findString("limit_id"), "vaded");
    (void)backend->sendSignal(SIGTERM);
    (void)backend->waitForExit(kWaitLimit);
  }
  backendBaseURL_ = "https://127.0.0.1:9/backend-api";  // nobody answers: the record has no limits
  EXPECT_EQ(run("usage", issuer.base_url()).lines, std::vector<std::string>{std::string(kConnected)});

  EXPECT_EQ(run("logout").lines, std::vector<std::string>{R"({"state":"notConnected"})"});
  EXPECT_TRUE(storedItem().isNull());
  EXPECT_EQ(run("status").lines, std::vector<std::string>{R"({"state":"notConnected"})"});
}

TEST_F(SigninProgramTest, TheUsageRequestTakesTheDesktopsProxy) {
  stand_ins::StandInIssuer issuer(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"),
                                  {"--account-id", "acc-9"});
  ASSERT_EQ(login(issuer).status, 0);
  stand_ins::VodidudBackendStandIn backend(stand_ins::UsageScript::standard());
  const stand_ins::ProxyStandIn proxy;
  backendBaseURL_ = "https://127.0.0.1:" + std::to_string(backend.port()) + "/backend-api";
  useDesktopProxySettings("[system/proxy]\nmode='manual'\nignore-hosts=@as []\n\n"
                          "[system/proxy/https]\nhost='127.0.0.1'\nport=" +
                          std::to_string(proxy.port()) + "\n");
  const ProgramRun usage = run("usage", issuer.base_url());
  EXPECT_EQ(usage.status, 0);
  ASSERT_EQ(usage.lines.size(), 1u);
  EXPECT_NE(usage.lines[0].find(R"("rateLimits":[)"), std::string::npos) << usage.lines[0];
  EXPECT_EQ(proxy.destinations(), std::vector<std::string>{"127.0.0.1:" + std::to_string(backend.port())});
}

TEST_F(SigninProgramTest, FailedRefreshAndLoginReportTheirCodes) {
  const ProgramRun nothingStored = run("refresh");
  EXPECT_EQ(nothingStored.lines, std::vector<std::string>{R"({"code":"notConnected","state":"failed"})"});
  EXPECT_EQ(nothingStored.status, 1);

  stand_ins::StandInIssuer refusing(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"),
                                    {"--refresh-status", "400", "--refresh-body", R"({"error":"invalid_grant"})"});
  ASSERT_EQ(login(refusing).status, 0);
  const ProgramRun refused = run("refresh", refusing.base_url());
  EXPECT_EQ(refused.lines, std::vector<std::string>{R"({"code":"refreshFailed","state":"failed"})"});
  EXPECT_EQ(refused.status, 1);

  stand_ins::StandInIssuer denying(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"),
                                   {"--authorize-error", "access_denied"});
  const ProgramRun denied = login(denying);
  ASSERT_EQ(denied.lines.size(), 2u);
  EXPECT_EQ(denied.lines[1], R"({"code":"loginFailed","state":"failed"})");
  EXPECT_EQ(denied.status, 1);
}

}  // namespace
