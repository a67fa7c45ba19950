// Reads of real applications' windows once the accessibility bus went away: its launcher killed with its
// bus daemon and a new one started on demand, as a crash mid-conversation leaves it, or the launcher
// stopped and its bus daemon killed, so that no bus can be reached. An application that registered on the old bus (mousepad,
// started before) answers that it is not on the new one; one started after (zenity) reads as ever.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/accessibility/atspi/testing/real_application.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using InspectCase = ComputerInspectFailure::Case;

class AccessibilityBusLossTest : public AtspiReaderFixture {
 protected:
  // A bus that went away is started again on demand, as a desktop's session bus does.
  platform::testing::DesktopSessionOptions sessionOptions() const override {
    return {.serviceDirectories = {foundation::testing::buildPath("ACCESSIBILITY_BUS_SERVICE_DIRECTORY")}};
  }
  // The applications are started by each test.
  void startTarget() override {}
  void TearDown() override {
    for (const pid_t left : leftOver_) ::kill(left, SIGKILL);
    applications_.clear();
    AtspiReaderFixture::TearDown();
  }

  // The application started, and the X window of its window whose title holds `title`.
  std::uint32_t open(const std::string& program, const std::vector<std::string>& arguments, const std::string& title) {
    auto started = platform::testing::RealApplication::start(*session_, program, arguments);
    if (!started) {
      ADD_FAILURE() << started.error();
      return 0;
    }
    applications_.push_back(std::move(*started));
    const auto window = applications_.back()->findWindow(*client_, title, 60s);
    EXPECT_TRUE(window) << program << "'s window \"" << title << "\" never showed in the accessibility tree";
    if (!window) return 0;
    const auto number = client_->windowNumber(window->first);
    EXPECT_TRUE(number) << program << "'s window has no X window";
    return number.value_or(0);
  }

  // What the tool's read of a window meets: its application's windows listed, and the children of the
  // one that is this window.
  InspectResult<std::size_t> readWindow(std::int32_t processID, std::uint32_t windowID) {
    auto read = reader(false);
    read.windowID = windowID;
    read.deadline = clock_.now() + 60s;
    FOUNDATION_TRY(windows, read.copyAttributeValue(client_->applicationElement(processID), "AXWindows",
                                                   ComputerAccessibilityAttribute::windows, true));
    for (const auto& window : windows ? windows->elementArray().value_or(std::vector<platform::AccessibilityElement>{})
                                      : std::vector<platform::AccessibilityElement>{}) {
      if (client_->windowNumber(window) != windowID) continue;
      FOUNDATION_TRY(children, read.readChildren(window));
      return children.children.size();
    }
    return std::unexpected(read.failure(InspectCase::accessibilityWindowMissing));
  }

  static std::string describe(const InspectResult<std::size_t>& read) {
    return read ? std::to_string(*read) + " children" : foundation::writeJson(read.error().jsonValue()).value_or("?");
  }

  // The first line of dbus-send's answer to a call on the session bus.
  std::optional<std::string> sessionCall(std::vector<std::string> call) const {
    std::vector<std::string> arguments{"--session", "--print-reply=literal"};
    arguments.insert(arguments.end(), call.begin(), call.end());
    auto asked = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/dbus-send"), arguments,
                                               session_->clientEnvironment(), platform::ProcessGroup::inherited,
                                               platform::StandardErrorTarget::nullDevice);
    if (!asked) return std::nullopt;
    auto answer = foundation::testing::PipeReader(asked->standardOutput()).readLine();
    EXPECT_TRUE(asked->waitForExit(kWaitLimit).value_or(std::nullopt));
    return answer;
  }

  // The launcher that names the accessibility bus on the session bus now, and the bus daemon it started.
  std::vector<pid_t> launcherAndBus() const {
    // "   uint32 1234"
    const auto answer = sessionCall({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.a11y.Bus"});
    if (!answer || answer->rfind(' ') == std::string::npos) return {};
    const pid_t launcher = std::stoi(answer->substr(answer->rfind(' ') + 1));
    std::vector<pid_t> processes{launcher};
    // A launcher just killed may still hold the name: it has no tasks left to read.
    std::error_code gone;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(launcher) + "/task", gone)) {
      std::ifstream children(task.path() / "children");
      for (pid_t child = 0; children >> child;) processes.push_back(child);
    }
    return processes;
  }

  std::vector<std::unique_ptr<platform::testing::RealApplication>> applications_;
  // The launchers the test stopped, which the session would not end.
  std::vector<pid_t> leftOver_;
};

// mousepad started, the launcher and its bus daemon killed, zenity started on the bus started on demand:
// zenity's window reads, mousepad's says its application is not on the new bus.
TEST_F(AccessibilityBusLossTest, AfterANewBusAnApplicationOfTheOldOneSaysSoAndANewApplicationReads) {
  const auto before = open("/usr/bin/mousepad", {}, "Mousepad");
  ASSERT_NE(before, 0u);
  const auto beforeProcess = applications_.back()->processID();
  const auto read = readWindow(beforeProcess, before);
  ASSERT_TRUE(read && *read > 0) << describe(read);

  const auto killed = launcherAndBus();
  ASSERT_GE(killed.size(), 2u) << "no launcher with its bus daemon names the accessibility bus";
  for (const pid_t process : killed) ASSERT_EQ(::kill(process, SIGKILL), 0);
  // The new bus is started on demand, as a look for it does, before zenity starts: a toolkit that joins
  // a bus still starting on a loaded machine can show its window there without the window's contents.
  ASSERT_TRUE(foundation::testing::eventually([&] {
    (void)sessionCall({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                       "org.freedesktop.DBus.StartServiceByName", "string:org.a11y.Bus", "uint32:0"});
    const auto now = launcherAndBus();
    return !now.empty() && now.front() != killed.front();
  })) << "no accessibility bus started on demand after the loss";

  // On the new bus.
  const auto after = open("/usr/bin/zenity", {"--info", "--title=Started after", "--text=On the new bus"}, "Started after");
  ASSERT_NE(after, 0u);
  // The reader learns of the new bus a moment after the toolkit joined it, and says so ("Read the window
  // again in a moment"), and the window's children come a moment after the window: read again, as the
  // model is told to, until the window reads with its children. The client hears of them through the
  // work it posts, so that work runs between the reads.
  InspectResult<std::size_t> afterRead = 0;
  const auto settled = [&] {
    afterRead = readWindow(applications_.back()->processID(), after);
    return afterRead ? *afterRead > 0 : afterRead.error().kind != InspectCase::accessibilityEnvironment;
  };
  posted_.runUntil(settled);
  EXPECT_TRUE(afterRead && *afterRead > 0) << describe(afterRead);

  const auto beforeRead = readWindow(beforeProcess, before);
  ASSERT_FALSE(beforeRead) << "the window of the application on the old bus read " << describe(beforeRead);
  EXPECT_EQ(beforeRead.error().kind, InspectCase::accessibilityBusRestarted) << describe(beforeRead);
  EXPECT_EQ(beforeRead.error().windowID, before);
}

// The launcher stopped (it still holds its name, so none is started in its place) and its bus daemon
// killed: no bus answers.
TEST_F(AccessibilityBusLossTest, WhileNoBusCanBeReachedAReadSaysTheBusIsGone) {
  const auto window = open("/usr/bin/zenity", {"--info", "--title=Before the loss", "--text=On the first bus"}, "Before the loss");
  ASSERT_NE(window, 0u);
  const auto process = applications_.back()->processID();
  ASSERT_TRUE(readWindow(process, window));

  const auto lost = launcherAndBus();
  ASSERT_GE(lost.size(), 2u) << "no launcher with its bus daemon names the accessibility bus";
  ASSERT_EQ(::kill(lost.front(), SIGSTOP), 0);
  leftOver_.push_back(lost.front());
  for (auto bus = lost.begin() + 1; bus != lost.end(); ++bus) ASSERT_EQ(::kill(*bus, SIGKILL), 0);

  InspectResult<std::size_t> read = 0;
  // The client learns of the closed connection from its own I/O thread, a moment after the kill.
  ASSERT_TRUE(posted_.runUntil([&] { return !(read = readWindow(process, window)).has_value(); }, 60s))
      << "the window still reads " << describe(read);
  EXPECT_EQ(read.error().kind, InspectCase::accessibilityEnvironment) << describe(read);
  EXPECT_EQ(read.error().environment.kind, ComputerAccessibilityEnvironmentFailure::Case::accessibilityBusUnavailable)
      << describe(read);
}

}  // namespace
}  // namespace wayfern
