#include "app/agent_tools/office_tools/commands/macos_office_tools_command.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <thread>

#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using CommandResult = std::expected<void, OfficeToolsStepError>;

class OfficeToolsCommandTest : public ::testing::Test {
 protected:
  CommandResult run(std::string executable, std::vector<std::string> arguments,
                    std::filesystem::path logDirectory = {}) {
    if (logDirectory.empty()) logDirectory = logs_.path();
    io_.restart();
    auto result = foundation::testing::futureOfAwaitable(
        io_.get_executor(), command_.run(std::move(executable), std::move(arguments), std::move(logDirectory)));
    return foundation::testing::waitOnIoContext(io_, std::move(result), kWaitLimit, "the command");
  }
  CommandResult shell(std::string script) { return run("/bin/sh", {"-c", std::move(script)}); }

  std::size_t logCount() const {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(logs_.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name.starts_with("command-") && name.ends_with(".log")) << name;
      ++count;
    }
    return count;
  }
  static MacOSOfficeToolsFailure::Command commandFailure(const CommandResult& result) {
    EXPECT_FALSE(result);
    if (result) return {};
    const auto* failure = result.error().failure();
    EXPECT_TRUE(failure && failure->kind() == MacOSOfficeToolsFailure::Case::command) << result.error().text();
    return failure ? std::get<MacOSOfficeToolsFailure::Command>(failure->payload())
                   : MacOSOfficeToolsFailure::Command{};
  }

  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  MacOSOfficeToolsCommand command_{io_.get_executor(), clock_};
  foundation::testing::TemporaryDirectory logs_;
};

TEST_F(OfficeToolsCommandTest, EndingToolsLeaveNoLogAndFailuresCarryTheirOutput) {
  EXPECT_TRUE(shell("echo fine; exit 0"));
  EXPECT_EQ(logCount(), 0u);

  const auto failed = commandFailure(shell("echo out; echo boom >&2; exit 2"));
  EXPECT_EQ(failed.executable, "/bin/sh");
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.diagnostic, "out\nboom\n");

  EXPECT_EQ(commandFailure(shell("exit 4")).diagnostic, "");
  EXPECT_EQ(commandFailure(shell(R"(printf 'a\377b'; exit 1)")).diagnostic,
            "a\xEF\xBF\xBD"
            "b");
  // A signal that ends the tool is its status.
  EXPECT_EQ(commandFailure(shell("kill -9 $$")).status, SIGKILL);
  EXPECT_EQ(logCount(), 0u);
}

TEST_F(OfficeToolsCommandTest, DiagnosticIsTheFirstBytesOfTheOutputWithACutCharacterReplaced) {
  const std::size_t before = MacOSOfficeToolsCommand::kDiagnosticLimit - 1;
  const auto failed = commandFailure(shell("head -c " + std::to_string(before) +
                                           " /dev/zero | tr '\\0' a; printf '\\303\\251'; head -c 5000 /dev/zero; "
                                           "exit 3"));
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(failed.diagnostic, std::string(before, 'a') + "\xEF\xBF\xBD");
}

TEST_F(OfficeToolsCommandTest, ChildSeesOnlyPathAndHomeAndAnEmptyStandardInput) {
  passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  const auto failed = commandFailure(
      run("/usr/bin/awk",
          {R"(BEGIN { for (k in ENVIRON) print k "=" ENVIRON[k]; print "stdin=" (getline line); exit 3 })"}));
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = failed.diagnostic.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(failed.diagnostic.substr(start, end - start));
  }
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"HOME=" + std::string(user->pw_dir), "PATH=/usr/bin:/bin:/usr/sbin:/sbin",
                                             "stdin=0"}));
}

TEST_F(OfficeToolsCommandTest, LaunchAndLogFailuresArePassedOn) {
  const auto missing = run((logs_.path() / "no-such-tool").string(), {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().failure(), nullptr) << missing.error().text();
  EXPECT_NE(missing.error().text().find("No such file or directory"), std::string::npos) << missing.error().text();
  EXPECT_EQ(logCount(), 1u);  // the empty log stays for the staging directory's removal

  const auto noDirectory = run("/bin/true", {}, logs_.path() / "absent");
  ASSERT_FALSE(noDirectory);
  ASSERT_NE(noDirectory.error().failure(), nullptr);
  const auto& filesystem = std::get<MacOSOfficeToolsFailure::Filesystem>(noDirectory.error().failure()->payload());
  EXPECT_EQ(filesystem.operation, "createCommandLog");
  EXPECT_TRUE(filesystem.reason.starts_with((logs_.path() / "absent" / "command-").string())) << filesystem.reason;
}

TEST_F(OfficeToolsCommandTest, CancellationKillsTheToolAndKeepsItsLog) {
  const auto pidFile = logs_.path() / "pid";
  boost::asio::cancellation_signal cancel;
  // The tool ignores SIGTERM, so only SIGKILL ends it.
  auto result = foundation::testing::futureOfAwaitable(
      io_.get_executor(),
      command_.run("/bin/sh", {"-c", "trap '' TERM; echo $$ > '" + pidFile.string() + "'; exec sleep 30"},
                   logs_.path()),
      cancel.slot());
  ASSERT_TRUE(foundation::testing::runIoContextUntil(
      io_, [&] { return std::filesystem::exists(pidFile); }, 10s));
  std::this_thread::sleep_for(50ms);
  const auto started = std::chrono::steady_clock::now();
  cancel.emit(boost::asio::cancellation_type::terminal);
  const auto cancelled = foundation::testing::waitOnIoContext(io_, std::move(result), kWaitLimit, "the cancelled command");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(officeToolsFailure(cancelled.error()), MacOSOfficeToolsFailure::cancelled());
  const pid_t tool = std::stoi(foundation::testing::readTestFile(pidFile));
  EXPECT_NE(::kill(tool, 0), 0);
  std::filesystem::remove(pidFile);
  EXPECT_EQ(logCount(), 1u);
}

}  // namespace
}  // namespace wayfern
