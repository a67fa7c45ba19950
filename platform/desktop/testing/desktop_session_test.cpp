#include "platform/desktop/testing/desktop_session.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/process_descendants.hpp"

namespace platform::testing {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

// A program holding a desktop session (holder/): what it said when the session was up.
struct Holder {
  std::optional<ChildProcess> process;
  std::filesystem::path directory;
  std::string displayName;
};

Holder startHolder(std::vector<std::string> arguments = {}) {
  auto process = ChildProcess::spawn(ExecutableFile(foundation::testing::buildPath("DESKTOP_SESSION_HOLDER_PATH")),
                                     arguments, {"PATH=/usr/bin:/bin"});
  EXPECT_TRUE(process) << process.error().describe();
  if (!process) return {};
  Holder holder{std::move(*process), {}, {}};
  const auto ready = foundation::testing::PipeReader(holder.process->standardOutput()).readLine(30s);
  EXPECT_TRUE(ready && ready->starts_with("ready ")) << ready.value_or("(nothing)");
  std::istringstream words(ready.value_or(""));
  std::string word;
  words >> word >> holder.directory >> holder.displayName;
  return holder;
}

// However the program holding a session ends, the session's programs end with it (the X server, the
// window manager, the session bus, the accessibility bus's launcher and the daemon that launcher
// started) and its directory goes.
TEST(DesktopSession, EndsWithTheProgramHoldingItHoweverThatEnds) {
  const struct {
    const char* ending;
    const char* command;  // told on its standard input
    int signalNumber;     // or sent
  } cases[] = {
      {"an abort", "abort", 0},
      {"a crash", "crash", 0},
      {"an exit that stops nothing", "exit", 0},
      {"a kill", nullptr, SIGKILL},
      {"a termination", nullptr, SIGTERM},
  };
  for (const auto& [ending, command, signalNumber] : cases) {
    SCOPED_TRACE(ending);
    auto holder = startHolder();
    ASSERT_TRUE(holder.process);
    const auto processes = descendantsOf(holder.process->processID());
    std::multiset<std::string> names;
    for (const auto& entry : processes) names.insert(entry.second);
    EXPECT_EQ(names.count("Xvfb"), 1u);
    EXPECT_EQ(names.count("openbox"), 1u);
    EXPECT_EQ(names.count("dbus-daemon"), 2u) << "the session bus and the accessibility bus";
    const ProcessWatch watch(processes);

    if (command != nullptr) {
      const std::string line = std::string(command) + "\n";
      ASSERT_EQ(::write(holder.process->standardInput(), line.data(), line.size()), static_cast<ssize_t>(line.size()));
    } else {
      holder.process->sendSignal(signalNumber);
    }
    const auto ended = holder.process->waitForExit(kWaitLimit);
    ASSERT_TRUE(ended && *ended);

    EXPECT_EQ(watch.stillRunningAfter(15s), std::vector<std::string>{}) << "outlived the session";
    EXPECT_FALSE(std::filesystem::exists(holder.directory)) << holder.directory;
  }
}

// A session started on a thread that has ended since is still there: the servers' lifetime is the
// program's, not its thread's.
TEST(DesktopSession, OutlivesTheThreadThatStartedIt) {
  auto holder = startHolder({"--from-ending-thread"});
  ASSERT_TRUE(holder.process);
  ASSERT_FALSE(holder.displayName.empty());
  xcb_connection_t* connection = xcb_connect(holder.displayName.c_str(), nullptr);
  const bool connected = xcb_connection_has_error(connection) == 0;
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  const bool answered = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  EXPECT_TRUE(connected && answered) << "the X server of " << holder.displayName << " is gone";
}

TEST(DesktopSession, ItsSessionBusCarriesTheAccessibilityBus) {
  auto session = DesktopSession::start();
  ASSERT_TRUE(session) << session.error();
  EXPECT_NE((*session)->displayName(), "");
  auto ask = ChildProcess::spawn(ExecutableFile("/usr/bin/dbus-send"),
                                 {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                  "org.a11y.Bus.GetAddress"},
                                 (*session)->clientEnvironment());
  ASSERT_TRUE(ask);
  const auto reply = foundation::testing::PipeReader(ask->standardOutput()).readToEnd();
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->find("string \"unix:"), std::string::npos) << *reply << (*session)->logs();
}

// The machine's service files (a desktop's file manager, keyring, settings daemon) stay off the
// session's bus: none of them can start on it and answer in place of a test's stand-in.
TEST(DesktopSession, ItsSessionBusActivatesNoServiceOfTheMachine) {
  auto session = DesktopSession::start({.displayServer = false, .windowManager = false, .accessibilityBus = false});
  ASSERT_TRUE(session) << session.error();
  auto ask = ChildProcess::spawn(ExecutableFile("/usr/bin/dbus-send"),
                                 {"--session", "--print-reply=literal", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus.ListActivatableNames"},
                                 (*session)->clientEnvironment());
  ASSERT_TRUE(ask);
  const auto reply = foundation::testing::PipeReader(ask->standardOutput()).readToEnd();
  ASSERT_TRUE(reply);
  std::istringstream words(*reply);
  std::set<std::string> names{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
  names.erase("array");
  names.erase("[");
  names.erase("]");
  EXPECT_EQ(names, std::set<std::string>{"org.freedesktop.DBus"}) << *reply << (*session)->logs();
}

TEST(DesktopSession, TheTargetAnswersEveryCommandAndRefusesWhatItCannotDo) {
  auto session = DesktopSession::start({.accessibilityBus = false});
  ASSERT_TRUE(session) << session.error();
  auto target = DesktopTargetProgram::start(**session);
  ASSERT_TRUE(target) << target.error();
  const auto window = (*target)->openWindow("main", "Main window");
  ASSERT_TRUE(window) << window.error();
  EXPECT_TRUE((*target)->expectOk("title main Another title"));
  const auto dialog = (*target)->command("dialog main confirm");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->rfind("ok opened confirm ", 0), 0u) << *dialog;
  EXPECT_EQ((*target)->command("move nowhere 1 2"), "error no window for: move nowhere 1 2");
  EXPECT_EQ((*target)->command("move main one two"), "error unknown command: move main one two");
  EXPECT_EQ((*target)->command("open-many none 0"), "error unknown command: open-many none 0");
  EXPECT_TRUE((*target)->expectOk("quit"));
}

}  // namespace
}  // namespace platform::testing
