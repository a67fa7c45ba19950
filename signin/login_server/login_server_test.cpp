#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "signin/login_server/login_server.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "foundation/testing/file_wait.hpp"
#include "platform/child_reaper.hpp"
#include "signin/login_server/callback_state_file.hpp"
#include "signin/login_server/testing/login_server_harness.hpp"
#include "stand_ins/oauth_issuer/stand_in_issuer.hpp"
#include "stand_ins/oauth_issuer/test_browser.hpp"

namespace vaded_login::server {
namespace {

using foundation::testing::kWaitLimit;
using stand_ins::browser_fetch;
using stand_ins::browser_open;
using stand_ins::StandInIssuer;
using testing::LoginServerHarness;

std::string localURL(const LoginServer& server, const std::string& pathAndQuery) {
  return "http://127.0.0.1:" + std::to_string(server.actual_port()) + pathAndQuery;
}

// A loopback connection to the server that has sent its bytes.
class LoginServerConnection {
 public:
  LoginServerConnection(std::uint16_t port, const std::string& bytes) : descriptor_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      (void)::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
  }
  ~LoginServerConnection() { ::close(descriptor_); }
  LoginServerConnection(const LoginServerConnection&) = delete;
  LoginServerConnection& operator=(const LoginServerConnection&) = delete;

  void stop_sending() { ::shutdown(descriptor_, SHUT_WR); }

  struct Answer {
    std::string bytes;
    bool closed = false;  // false: `limit` passed with the connection still open
  };
  Answer read_until_closed(std::chrono::seconds limit) {
    timeval timeout{.tv_sec = limit.count(), .tv_usec = 0};
    ::setsockopt(descriptor_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    Answer answer;
    char chunk[4096];
    for (;;) {
      const ssize_t got = ::recv(descriptor_, chunk, sizeof chunk, 0);
      if (got > 0) {
        answer.bytes.append(chunk, static_cast<std::size_t>(got));
        continue;
      }
      answer.closed = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
      return answer;
    }
  }

 private:
  int descriptor_;
};

// Raw bytes to the server; what comes back until it closes.
std::string rawExchange(std::uint16_t port, const std::string& bytes) {
  LoginServerConnection connection(port, bytes);
  connection.stop_sending();
  return connection.read_until_closed(std::chrono::seconds(30)).bytes;
}

TEST(LoginServerTest, BrowserSignInStoresTokensAndEndsOnTheSuccessPage) {
  StandInIssuer issuer(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"), {"--account-id", "acc-42"});
  LoginServerHarness harness;
  auto server = harness.start(harness.options(issuer.base_url()));
  ASSERT_TRUE(server.has_value()) << server.error().message;
  EXPECT_TRUE(server->auth_url().starts_with(issuer.base_url() + "/oauth/authorize?response_type=code&client_id=client-1"));
  EXPECT_NE(server->auth_url().find("&originator=vaded_cli_rs"), std::string::npos);

  const auto steps = browser_open(server->auth_url());
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].status, 302);                                      // the issuer's authorize redirect
  EXPECT_EQ(steps[1].status, 302);                                      // the callback's redirect
  EXPECT_TRUE(steps[1].location.starts_with("http://localhost:" + std::to_string(server->actual_port()) + "/success?state="));
  EXPECT_EQ(steps[1].location.find("token"), std::string::npos);        // no token in any address
  EXPECT_EQ(steps[2].status, 200);
  EXPECT_NE(steps[2].body.find("<title>Sign into Vaded</title>"), std::string::npos);

  const auto result = harness.result(*server);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, LoginResult(LoginSuccess{false}));
  const auto saved = harness.saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(std::count(saved[0].id_token.begin(), saved[0].id_token.end(), '.'), 2);
  EXPECT_EQ(saved[0].api_key, "api-key-1");
  EXPECT_EQ(saved[0].refresh_token, "refresh-1");
  EXPECT_FALSE(std::filesystem::exists(login_state_file(harness.home())));
}

struct FailedSignInCase {
  std::string name;
  std::vector<std::string> issuerSwitches;
  std::optional<std::string> saveFailure;
  IoError expected;
  std::string pageText;  // shown on the error page
  bool saveThrows = false;
};

class FailedSignInTest : public ::testing::TestWithParam<FailedSignInCase> {};

TEST_P(FailedSignInTest, EndsWithTheErrorPageAndItsResult) {
  const FailedSignInCase& test = GetParam();
  StandInIssuer issuer(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"), test.issuerSwitches);
  LoginServerHarness harness;
  if (test.saveFailure) harness.fail_saves_with(*test.saveFailure, test.saveThrows);
  auto server = harness.start(harness.options(issuer.base_url()));
  ASSERT_TRUE(server.has_value());
  const auto steps = browser_open(server->auth_url());
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].status, 200);
  EXPECT_EQ(steps[1].content_type, "text/html; charset=utf-8");
  EXPECT_NE(steps[1].body.find(test.pageText), std::string::npos) << steps[1].body;
  const auto result = harness.result(*server);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, LoginResult(std::unexpected(test.expected)));
  EXPECT_TRUE(harness.saved().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedSignInTest,
    ::testing::Values(
        FailedSignInCase{"Entitlement",
                         {"--authorize-error", "access_denied", "--authorize-error-description", "MISSING_VADED_ENTITLEMENT"},
                         std::nullopt,
                         {IoError::Kind::PermissionDenied,
                          "Vaded is not enabled for your workspace. Contact your workspace administrator to request access to Vaded."},
                         "You do not have access to Vaded"},
        FailedSignInCase{"ProviderError",
                         {"--authorize-error", "server_error", "--authorize-error-description", "<b>down</b>"},
                         std::nullopt,
                         {IoError::Kind::PermissionDenied, "Sign-in failed: <b>down</b>"},
                         "&lt;b&gt;down&lt;/b&gt;"},
        FailedSignInCase{"CodeRejectedWithTheCodeRedacted",
                         {"--code-status", "400", "--code-body", R"({"error":"invalid_grant","error_description":"used code-1"})"},
                         std::nullopt,
                         {IoError::Kind::Other,
                          "Token exchange failed: token endpoint returned status 400 Bad Request: used [REDACTED] (request id: "
                          "stand-in-request)"},
                         "token_exchange_failed"},
        FailedSignInCase{"InvalidTokenReply",
                         {"--code-body", R"({"id_token":"x","access_token":"y"})"},
                         std::nullopt,
                         {IoError::Kind::Other, "Token exchange failed: OAuth token response is invalid"},
                         "token_exchange_failed"},
        FailedSignInCase{"SaveFails",
                         {},
                         "the keychain is locked",
                         {IoError::Kind::Other, "Sign-in completed but credentials could not be saved locally."},
                         "the keychain is locked"},
        FailedSignInCase{"SaveThrows",
                         {},
                         "the keychain went away",
                         {IoError::Kind::Other, "Sign-in completed but credentials could not be saved locally."},
                         "persist task failed: the keychain went away",
                         true}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST(LoginServerTest, AllowedWorkspacesAreJoinedIntoOneParameter) {
  const struct {
    std::optional<std::vector<std::string>> ids;
    std::string_view ending;  // of the authorization URL
  } cases[] = {
      {std::nullopt, "&originator=vaded_cli_rs"},
      {std::vector<std::string>{}, "&originator=vaded_cli_rs&allowed_workspace_id="},
      {std::vector<std::string>{"ws-1", "ws-2"}, "&allowed_workspace_id=ws-1%2Cws-2"},
      {std::vector<std::string>{"", "ws-2"}, "&allowed_workspace_id=%2Cws-2"},
  };
  LoginServerHarness harness;
  for (const auto& [ids, ending] : cases) {
    ServerOptions options = harness.options("http://127.0.0.1:9");
    options.allowed_workspace_ids = ids;
    auto server = harness.start(std::move(options));
    ASSERT_TRUE(server.has_value());
    EXPECT_TRUE(server->auth_url().ends_with(ending)) << server->auth_url();
    server->cancel_handle().cancel();
    ASSERT_TRUE(harness.result(*server).has_value());
  }
}

TEST(LoginServerTest, AFailedAPIKeyExchangeStillStoresTheTokens) {
  StandInIssuer issuer(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"), {"--api-key-status", "500"});
  LoginServerHarness harness;
  auto server = harness.start(harness.options(issuer.base_url()));
  ASSERT_TRUE(server.has_value());
  (void)browser_open(server->auth_url());
  ASSERT_EQ(harness.result(*server), std::optional<LoginResult>(LoginSuccess{false}));
  ASSERT_EQ(harness.saved().size(), 1u);
  EXPECT_FALSE(harness.saved()[0].api_key.has_value());
}

TEST(LoginServerTest, OnlyThisRunsStateEndsTheSignInAndJunkLeavesItWaiting) {
  StandInIssuer issuer(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"),
                       {"--authorize-state", "someone-elses"});
  LoginServerHarness harness;
  ServerOptions options = harness.options(issuer.base_url());
  options.forced_state = "the-state";
  auto server = harness.start(std::move(options));
  ASSERT_TRUE(server.has_value());

  const auto wrongState = browser_open(server->auth_url());
  EXPECT_EQ(wrongState.back().status, 400);
  EXPECT_EQ(wrongState.back().body, "State mismatch");
  struct Probe {
    std::string pathAndQuery;
    long status;
    std::string body;
  };
  for (const Probe& probe : std::vector<Probe>{{"/favicon.ico", 404, "Not Found"},
                                               {"/", 404, "Not Found"},
                                               {"/cancel", 400, "State mismatch"},
                                               {"/cancel?state=guess", 400, "State mismatch"},
                                               {"/success", 400, "State mismatch"},
                                               {"/auth/callback?error=access_denied", 400, "State mismatch"}}) {
    const auto step = browser_fetch(localURL(*server, probe.pathAndQuery));
    EXPECT_EQ(step.status, probe.status) << probe.pathAndQuery;
    EXPECT_EQ(step.body, probe.body) << probe.pathAndQuery;
  }
  EXPECT_EQ(rawExchange(server->actual_port(), "\x16\x03\x01 not http at all\r\n\r\n"), "");
  EXPECT_EQ(rawExchange(server->actual_port(), "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n"), "");
  EXPECT_EQ(browser_fetch(localURL(*server, "/favicon.ico")).status, 404);  // still serving

  const auto cancelled = browser_fetch(localURL(*server, "/cancel?state=the-state"));
  EXPECT_EQ(cancelled.body, "Login cancelled");
  EXPECT_EQ(harness.result(*server), std::optional<LoginResult>(std::unexpected(IoError{IoError::Kind::Interrupted, "Login cancelled"})));
}

TEST(LoginServerTest, CancelHandleEndsAWaitingSignIn) {
  StandInIssuer issuer(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"), {});
  LoginServerHarness harness;
  auto server = harness.start(harness.options(issuer.base_url()));
  ASSERT_TRUE(server.has_value());
  server->cancel_handle().cancel();
  EXPECT_EQ(harness.result(*server),
            std::optional<LoginResult>(std::unexpected(IoError{IoError::Kind::Other, "Login was not completed"})));
}

TEST(LoginServerTest, AFinishingSignInLeavesTheStateANewerOneLeft) {
  StandInIssuer issuer(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"), {});
  LoginServerHarness harness;
  const auto started = [&](const char* state) {
    ServerOptions options = harness.options(issuer.base_url());
    options.forced_state = state;
    auto server = harness.start(std::move(options));
    EXPECT_TRUE(server.has_value());
    return std::move(server).value();
  };
  const auto published = [&] { return read_login_state(harness.home()); };
  auto older = started("older-state");
  EXPECT_EQ(published(), "older-state");
  // The newer sign-in of the same home published its state before the older one let go of its own.
  auto newer = started("newer-state");
  older.cancel_handle().cancel();
  EXPECT_TRUE(harness.result(older).has_value());
  EXPECT_EQ(published(), "newer-state");
  newer.cancel_handle().cancel();
  EXPECT_TRUE(harness.result(newer).has_value());
  EXPECT_EQ(published(), std::nullopt);
}

TEST(LoginServerTest, OnboardingSuffixIsCarriedToTheResult) {
  StandInIssuer issuer(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"),
                       {"--authorize-state", "s1.onboarding_entrypoint=life_sciences"});
  LoginServerHarness harness;
  ServerOptions options = harness.options(issuer.base_url());
  options.forced_state = "s1";
  auto server = harness.start(std::move(options));
  ASSERT_TRUE(server.has_value());
  const auto steps = browser_open(server->auth_url());
  EXPECT_EQ(steps.back().status, 200);
  EXPECT_EQ(harness.result(*server), std::optional<LoginResult>(LoginSuccess{true}));
}

TEST(LoginServerTest, RequestsStillQueuedWhenTheSignInEndsAreClosedAndLetGo) {
  foundation::testing::TemporaryDirectory records;
  const auto issuerRequests = records.path() / "issuer-requests";
  // The token request takes long enough for the other requests to queue behind the callback.
  StandInIssuer issuer(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"),
                       {"--token-delay-ms", "1500", "--record", issuerRequests.string()});
  LoginServerHarness harness;
  ServerOptions options = harness.options(issuer.base_url());
  options.forced_state = "the-state";
  // No work guard: the context runs out of work once every task of the server has ended.
  boost::asio::io_context io;
  foundation::SystemClock clock;
  foundation::BlockingExecutor blocking;
  auto starting = boost::asio::co_spawn(io, run_login_server(std::move(options), {clock, blocking}), boost::asio::use_future);
  std::promise<void> ranOutOfWork;
  auto drained = ranOutOfWork.get_future();
  std::thread runner([&] {
    io.run();
    ranOutOfWork.set_value();
  });
  // However the test ends, the context stops and its thread ends before what it uses goes.
  struct StopAtExit {
    boost::asio::io_context& io;
    std::thread& runner;
    ~StopAtExit() {
      io.stop();
      runner.join();
    }
  } stopAtExit{io, runner};
  ASSERT_EQ(starting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  std::optional<std::expected<LoginServer, IoError>> server(starting.get());
  ASSERT_TRUE(server->has_value());
  const std::uint16_t port = (*server)->actual_port();

  LoginServerConnection callback(port, "GET /auth/callback?code=unknown&state=the-state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_TRUE(foundation::testing::waitForFileContaining(issuerRequests, "POST /oauth/token", std::chrono::seconds(30)));
  std::vector<std::unique_ptr<LoginServerConnection>> queued;
  for (int index = 0; index < 3; ++index) {
    queued.push_back(std::make_unique<LoginServerConnection>(port, "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  }

  auto ending = boost::asio::co_spawn(io, (*server)->block_until_done(), boost::asio::use_future);
  ASSERT_EQ(ending.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const LoginResult result = ending.get();
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().message.starts_with("Token exchange failed")) << result.error().message;
  EXPECT_TRUE(callback.read_until_closed(std::chrono::seconds(10)).bytes.starts_with("HTTP/1.1 200 OK"));
  for (const auto& connection : queued) {
    const auto answer = connection->read_until_closed(std::chrono::seconds(10));
    EXPECT_TRUE(answer.closed);
    EXPECT_EQ(answer.bytes, "");
  }

  server.reset();
  EXPECT_EQ(drained.wait_for(kWaitLimit), std::future_status::ready)
      << "a connection of the finished sign-in still waits";
}

TEST(LoginServerTest, TheBrowserOpenerIsReapedOnceItEnds) {
  foundation::testing::TemporaryDirectory opener;
  const auto opened = opener.path() / "opened";
  const auto script = opener.path() / "xdg-open";
  foundation::testing::writeTestFile(script, "#!/bin/sh\nprintf '%s %s\\n' \"$$\" \"$1\" > '" + opened.string() +
                                                 ".partial' && mv '" + opened.string() + ".partial' '" + opened.string() +
                                                 "'\n");
  std::filesystem::permissions(script, std::filesystem::perms(0700));
  const std::string searchPath = std::getenv("PATH") == nullptr ? "/usr/bin:/bin" : std::getenv("PATH");
  ::setenv("PATH", (opener.path().string() + ":" + searchPath).c_str(), 1);

  StandInIssuer issuer(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"), {});
  LoginServerHarness harness;
  ServerOptions options = harness.options(issuer.base_url());
  options.open_browser = true;
  auto server = harness.start(std::move(options));
  ::setenv("PATH", searchPath.c_str(), 1);
  ASSERT_TRUE(server.has_value());
  ASSERT_TRUE(foundation::testing::waitForFileContaining(opened, "\n", std::chrono::seconds(30)));
  std::istringstream record(foundation::testing::readTestFile(opened));
  pid_t openerID = 0;
  std::string openedURL;
  record >> openerID >> openedURL;
  EXPECT_EQ(openedURL, server->auth_url());

  // Once the opener has ended, nothing of it may stay behind as a zombie.
  const int openerDescriptor = static_cast<int>(::syscall(SYS_pidfd_open, openerID, 0));
  if (openerDescriptor >= 0) {
    pollfd ended{openerDescriptor, POLLIN, 0};
    ASSERT_EQ(::poll(&ended, 1, 30'000), 1);
    EXPECT_TRUE(platform::ChildReaper::shared().waitUntilIdle(std::chrono::seconds(10)));
    siginfo_t info{};
    const int waited = ::waitid(P_PIDFD, static_cast<id_t>(openerDescriptor), &info, WEXITED | WNOHANG | WNOWAIT);
    EXPECT_TRUE(waited != 0 || info.si_pid == 0) << "the ended opener was never reaped";
    ::close(openerDescriptor);
  }
  server->cancel_handle().cancel();
  EXPECT_TRUE(harness.result(*server).has_value());
}

}  // namespace
}  // namespace vaded_login::server
