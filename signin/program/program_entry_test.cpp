#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "signin/program/program_entry.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "stand_ins/oauth_issuer/stand_in_issuer.hpp"
#include "stand_ins/oauth_issuer/test_browser.hpp"

namespace corvane_talvo_vodidud_login {
namespace {

// The storage side as the entry sees it; the keyring implementation has tests of its own against the
// Secret Service.
class RecordingCredentials final : public CredentialOperations {
 public:
  std::optional<FailureCode> snapshotFailure;
  std::optional<FailureCode> logoutFailure;
  std::optional<FailureCode> refreshFailure;
  int installed = 0;
  std::vector<vaded_login::server::LoginCredentials> saved;

  void install_keychain() override { ++installed; }
  boost::asio::awaitable<std::expected<StatusRecord, FailureCode>> snapshot(const std::filesystem::path&, bool withUsage) override {
    if (snapshotFailure) co_return std::unexpected(*snapshotFailure);
    if (saved.empty()) co_return StatusRecord(NotConnected{});
    Connected connected{.account_id = "acc-7", .email = std::nullopt, .expires_at = 1, .plan = "plus",
                        .rate_limits = std::nullopt};
    if (withUsage) connected.rate_limits = foundation::JsonArray{};
    co_return StatusRecord(connected);
  }
  std::expected<void, FailureCode> logout(const std::filesystem::path&) override {
    if (logoutFailure) return std::unexpected(*logoutFailure);
    saved.clear();
    return {};
  }
  boost::asio::awaitable<std::expected<void, FailureCode>> refresh(const std::filesystem::path&) override {
    if (refreshFailure) co_return std::unexpected(*refreshFailure);
    co_return std::expected<void, FailureCode>();
  }
  vaded_login::server::CredentialSaver saver() override {
    return [this](const std::filesystem::path&, const vaded_login::server::LoginCredentials& credentials)
               -> std::expected<void, vaded_login::IoError> {
      saved.push_back(credentials);
      return {};
    };
  }
  std::string oauth_client_id() override { return "client-1"; }
};

class ProgramEntryTest : public ::testing::Test {
 protected:
  std::string home() const { return (directory_.path() / "VodiDUD Login").string(); }

  // Runs the program on a clock of the test's choice; the lines written and the exit status.
  std::pair<std::vector<std::string>, int> runProgram(std::vector<std::string> arguments, foundation::Clock& clock,
                                                      const std::string& issuer = "http://127.0.0.1:9") {
    std::FILE* output = std::tmpfile();
    OutputLines lines(output);
    foundation::BlockingExecutor blocking;
    ProgramServices services{lines, credentials_, clock, blocking, issuer, vaded_login::oauth::default_token_request_sender()};
    boost::asio::io_context io;
    auto status = boost::asio::co_spawn(io, run_to_exit_status(std::move(arguments), services), boost::asio::use_future);
    io.run();
    return {readLines(output), status.get()};
  }
  std::pair<std::vector<std::string>, int> runProgram(std::vector<std::string> arguments) {
    foundation::SystemClock clock;
    return runProgram(std::move(arguments), clock);
  }

  static std::vector<std::string> readLines(std::FILE* output) {
    std::rewind(output);
    std::vector<std::string> lines;
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, output)) lines.emplace_back(buffer);
    std::fclose(output);
    return lines;
  }

  foundation::testing::TemporaryDirectory directory_;
  RecordingCredentials credentials_;
};

TEST_F(ProgramEntryTest, CommandLineAndHomeChecks) {
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
    bool createsHome;
  };
  const std::string file = (directory_.path() / "VodiDUD Login").string();
  const std::vector<Case> cases = {
      {{}, R"({"code":"invalidArguments","state":"failed"})", false},
      {{"status"}, R"({"code":"invalidArguments","state":"failed"})", false},
      {{"status", home(), "extra"}, R"({"code":"invalidArguments","state":"failed"})", false},
      {{"status", "relative/VodiDUD Login"}, R"({"code":"invalidHome","state":"failed"})", false},
      {{"status", ""}, R"({"code":"invalidHome","state":"failed"})", false},
      {{"status", "/"}, R"({"code":"invalidHome","state":"failed"})", false},
      {{"status", (directory_.path() / "vodidud login").string()}, R"({"code":"invalidHome","state":"failed"})", false},
      {{"--version", home()}, R"({"code":"unknownOperation","state":"failed"})", true},
      {{"Status", home() + "/"}, R"({"code":"unknownOperation","state":"failed"})", true},
  };
  for (const Case& test : cases) {
    std::filesystem::remove_all(home());
    const auto [lines, status] = runProgram(test.arguments);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], test.line + "\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(std::filesystem::is_directory(home()), test.createsHome) << test.line;
  }
  std::filesystem::remove_all(home());
  std::ofstream(file) << "a file";
  EXPECT_EQ(runProgram({"status", file}).first, std::vector<std::string>{R"({"code":"homeUnavailable","state":"failed"})" "\n"});
  EXPECT_EQ(credentials_.installed, 2);  // only the runs that got past the home checks
}

TEST_F(ProgramEntryTest, OperationsAndTheirFailureCodes) {
  EXPECT_EQ(runProgram({"status", home()}), std::make_pair(std::vector<std::string>{R"({"state":"notConnected"})" "\n"}, 0));
  EXPECT_EQ(runProgram({"logout", home()}), std::make_pair(std::vector<std::string>{R"({"state":"notConnected"})" "\n"}, 0));
  credentials_.refreshFailure = FailureCode::notConnected;
  EXPECT_EQ(runProgram({"refresh", home()}),
            std::make_pair(std::vector<std::string>{R"({"code":"notConnected","state":"failed"})" "\n"}, 1));
  credentials_.logoutFailure = FailureCode::credentialDeleteFailed;
  EXPECT_EQ(runProgram({"logout", home()}).second, 1);
  credentials_.snapshotFailure = FailureCode::credentialInvalid;
  EXPECT_EQ(runProgram({"usage", home()}),
            std::make_pair(std::vector<std::string>{R"({"code":"credentialInvalid","state":"failed"})" "\n"}, 1));
}

TEST_F(ProgramEntryTest, RecordsAreCompactSortedAndEscaped) {
  const Connected connected{.account_id = "a\"\\\x01\n", .email = "\xC3\xA9/x", .expires_at = std::nullopt,
                            .plan = std::nullopt, .rate_limits = std::nullopt};
  EXPECT_EQ(status_line(connected),
            R"({"accountID":"a\"\\\u0001\n","email":"é/x","expiresAt":null,"plan":null,"state":"connected"})" "\n");
  EXPECT_EQ(status_line(Authorizing{"http://x.test/a?b=1"}), R"({"authorizationURL":"http://x.test/a?b=1","state":"authorizing"})" "\n");
}

TEST_F(ProgramEntryTest, ALoginNobodyCompletesTimesOutAfter180Seconds) {
  boost::asio::io_context io;
  foundation::VirtualClock clock;
  std::FILE* output = std::tmpfile();
  OutputLines lines(output);
  foundation::BlockingExecutor blocking;
  ProgramServices services{lines, credentials_, clock, blocking, "http://127.0.0.1:9",
                           vaded_login::oauth::default_token_request_sender()};
  auto status = boost::asio::co_spawn(io, run_to_exit_status({"login", home()}, services), boost::asio::use_future);
  // The server is up once the login wait's deadline sleeps on the clock.
  ASSERT_TRUE(foundation::testing::eventually([&] {
    io.poll();
    return clock.pendingSleeperCount() != 0;
  }));
  clock.advance(std::chrono::seconds(179), [&] { io.poll(); });
  EXPECT_NE(status.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  clock.advance(std::chrono::seconds(1), [&] { io.poll(); });
  const auto ending = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (status.wait_for(std::chrono::seconds(0)) != std::future_status::ready && std::chrono::steady_clock::now() < ending) {
    io.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(status.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(status.get(), 1);
  const auto written = readLines(output);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_TRUE(written[0].starts_with(R"({"authorizationURL":"http://127.0.0.1:9/oauth/authorize?)"));
  EXPECT_EQ(written[1], R"({"code":"loginTimedOut","state":"failed"})" "\n");
  io.poll();  // the cancelled server finishes
}

TEST_F(ProgramEntryTest, ACompletedLoginWritesTwoLines) {
  stand_ins::StandInIssuer issuer(foundation::testing::buildPath("STAND_IN_OAUTH_ISSUER_PATH"),
                                  {"--account-id", "acc-7"});
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  std::FILE* output = ::fdopen(pipeEnds[1], "w");
  int status = -1;
  std::thread program([&] {
    OutputLines lines(output);
    foundation::SystemClock clock;
    foundation::BlockingExecutor blocking;
    ProgramServices services{lines, credentials_, clock, blocking, issuer.base_url(),
                             vaded_login::oauth::default_token_request_sender()};
    boost::asio::io_context io;
    auto exit = boost::asio::co_spawn(io, run_to_exit_status({"login", home()}, services), boost::asio::use_future);
    io.run();
    status = exit.get();
    std::fclose(output);
  });
  foundation::testing::PipeReader reader(pipeEnds[0]);
  const auto authorizing = reader.readLine();
  ASSERT_TRUE(authorizing.has_value());
  const auto record = foundation::readJson(*authorizing);
  ASSERT_TRUE(record.has_value());
  const auto steps = stand_ins::browser_open(*record->findString("authorizationURL"));
  const auto connected = reader.readLine();
  program.join();
  ::close(pipeEnds[0]);
  EXPECT_EQ(steps.back().status, 200);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(connected, R"({"accountID":"acc-7","email":null,"expiresAt":1,"plan":"plus","state":"connected"})");
  EXPECT_EQ(reader.readLine(std::chrono::milliseconds(100)), std::nullopt);
}

}  // namespace
}  // namespace corvane_talvo_vodidud_login
