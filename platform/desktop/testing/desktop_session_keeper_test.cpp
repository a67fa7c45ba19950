// The keeper as display test entries run it: a command in a session of its own. Whatever way the
// command or the keeper is ended, every process of the session ends, the ones the command left behind
// too, and the command's status comes back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/process_descendants.hpp"

namespace platform::testing {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

TEST(DesktopSession, ItsKeeperEndsEveryProcessOfTheSessionHoweverTheCommandItRunsEnds) {
  const struct {
    const char* ending;
    // Says "started PID" of what it leaves behind; ends by itself after a line on its input.
    const char* script;
    int signalToKeeper;  // 0: the command ends by itself
    int status;
  } cases[] = {
      {"an abort that leaves an orphan", "orphan=$( (sleep 1000 >/dev/null & echo $!) ); echo started $orphan; read go; kill -ABRT $$",
       0, 128 + SIGABRT},
      {"an exit that leaves a child", "sleep 1000 >/dev/null & echo started $!; read go; exit 3", 0, 3},
      {"the keeper terminated, as on a time-out", "sleep 1000 >/dev/null & echo started $!; wait", SIGTERM, 128 + SIGTERM},
      {"the keeper interrupted", "sleep 1000 >/dev/null & echo started $!; wait", SIGINT, 128 + SIGTERM},
  };
  for (const auto& [ending, script, signalToKeeper, status] : cases) {
    SCOPED_TRACE(ending);
    auto keeper = ChildProcess::spawn(ExecutableFile(foundation::testing::buildPath("DESKTOP_SESSION_KEEPER_PATH")),
                                      {"--window-manager", "--", "/bin/sh", "-c", script}, {"PATH=/usr/bin:/bin"});
    ASSERT_TRUE(keeper) << keeper.error().describe();
    const auto started = foundation::testing::PipeReader(keeper->standardOutput()).readLine(30s);
    ASSERT_TRUE(started && started->starts_with("started ")) << started.value_or("(nothing)");
    const pid_t leftBehind = std::stoi(started->substr(8));
    const auto processes = descendantsOf(keeper->processID());
    std::multiset<std::string> names;
    for (const auto& entry : processes) names.insert(entry.second);
    EXPECT_EQ(names.count("Xvfb"), 1u);
    EXPECT_EQ(names.count("dbus-daemon"), 1u);
    EXPECT_EQ(names.count("openbox"), 1u);
    EXPECT_TRUE(processes.contains(leftBehind)) << "the process the command leaves behind is the session's";
    const ProcessWatch watch(processes);

    if (signalToKeeper != 0) {
      keeper->sendSignal(signalToKeeper);
    } else {
      ASSERT_EQ(::write(keeper->standardInput(), "go\n", 3), 3);
    }
    const auto ended = keeper->waitForExit(kWaitLimit);
    ASSERT_TRUE(ended && *ended);
    EXPECT_EQ(**ended, (ChildTermination{ChildTermination::Kind::exited, status}));
    EXPECT_EQ(watch.stillRunningAfter(5s), std::vector<std::string>{}) << "outlived the session";
  }
}

// What the session's programs keep in their runtime folder (the accessibility bus's socket, a web engine's
// folders) goes with the session: the folder is one of the session's, never the one the keeper was given.
TEST(DesktopSession, ItsProgramsKeepTheirRuntimeFilesInAFolderOfTheSessionsOwn) {
  const foundation::testing::TemporaryDirectory scratch;
  const auto given = scratch.path() / "given-runtime";
  const auto directory = scratch.path() / "session";
  std::filesystem::create_directories(given);
  std::filesystem::create_directories(directory);
  auto keeper = ChildProcess::spawn(
      ExecutableFile(foundation::testing::buildPath("DESKTOP_SESSION_KEEPER_PATH")),
      {"--no-display", "--directory", directory.string(), "--", "/bin/sh", "-c",
       "echo \"$XDG_RUNTIME_DIR\" $(stat -c %a \"$XDG_RUNTIME_DIR\"); touch \"$XDG_RUNTIME_DIR/socket\""},
      {"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + given.string()});
  ASSERT_TRUE(keeper) << keeper.error().describe();
  const auto told = foundation::testing::PipeReader(keeper->standardOutput()).readLine(kWaitLimit);
  EXPECT_EQ(told, (directory / "runtime").string() + " 700");
  const auto ended = keeper->waitForExit(kWaitLimit);
  ASSERT_TRUE(ended && *ended);
  EXPECT_EQ(**ended, (ChildTermination{ChildTermination::Kind::exited, 0}));
  EXPECT_FALSE(std::filesystem::exists(directory));
  EXPECT_TRUE(std::filesystem::is_empty(given));
}

}  // namespace
}  // namespace platform::testing
