// On a desktop of the test's own (Xvfb + openbox + the accessibility bus), with real Debian applications
// started from their installed desktop entries: a program that resolves an application already running
// under the id the listings give it finds it and starts no second copy; one that is not running is
// launched once. Processes are counted on this display from another thread, so that a second copy that
// hands over to the first and ends at once is seen too.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/computer_use/program_native/computer_program_application_launch.hpp"
#include "app/computer_use/program_native/desktop_entry_applications.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

struct RealApplication {
  const char* executable;
  const char* desktopID;
  std::string program() const { return std::filesystem::path(executable).filename().string(); }
};

// The processes of `program` whose environment names `display`.
std::set<pid_t> programProcessesOn(const std::string& program, const std::string& display) {
  std::set<pid_t> found;
  std::error_code error;
  for (std::filesystem::directory_iterator entries("/proc", error), end; !error && entries != end; entries.increment(error)) {
    const auto name = entries->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entries->path() / "exe", unreadable).filename() != program) continue;
    std::ifstream environment(entries->path() / "environ", std::ios::binary);
    const std::string wanted = "DISPLAY=" + display;
    for (std::string variable; std::getline(environment, variable, '\0');) {
      if (variable == wanted) found.insert(static_cast<pid_t>(std::stoi(name)));
    }
  }
  return found;
}

// Every process of `program` on `display` seen while it lives, looked for every few milliseconds.
class ProgramProcessWatch {
 public:
  ProgramProcessWatch(std::string program, std::string display)
      : watcher_([this, program = std::move(program), display = std::move(display)](std::stop_token stop) {
          while (!stop.stop_requested()) {
            const auto now = programProcessesOn(program, display);
            {
              std::lock_guard lock(mutex_);
              seen_.insert(now.begin(), now.end());
            }
            std::this_thread::sleep_for(3ms);
          }
        }) {}

  std::set<pid_t> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::set<pid_t> seen_;
  std::jthread watcher_;
};

class DesktopEntryApplicationsOnTheDesktopTest : public ::testing::TestWithParam<RealApplication> {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop = platform::X11Desktop::open({session_->displayName(), 2s, posted_.poster(), {}, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    // The applications keep their settings and state in the test's own directories.
    environment_ = session_->clientEnvironment();
    for (const auto* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      const auto directory = directory_.path() / variable;
      std::filesystem::create_directories(directory);
      environment_.push_back(std::string(variable) + "=" + directory.string());
    }
    applications_.emplace(*desktop_, DesktopEntryApplications::applicationDirectories(), environment_);
    const auto entry = DesktopEntryDirectories().withIdentifier(GetParam().desktopID);
    ASSERT_TRUE(entry) << GetParam().desktopID << " is not installed: ./dev deps installs it";
    entry_ = *entry;
  }
  void TearDown() override {
    // What the launch started is ours to end; the copy the test started ends with its handle.
    for (const auto processID : programProcessesOn(GetParam().program(), session_ ? session_->displayName() : "")) {
      const auto descriptor = static_cast<int>(::syscall(SYS_pidfd_open, processID, 0));
      if (descriptor < 0) continue;
      ::syscall(SYS_pidfd_send_signal, descriptor, SIGKILL, nullptr, 0);
      ::close(descriptor);
    }
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  // Starts the application as a person would, and waits until it shows its window.
  void startApplication() {
    auto child = platform::ChildProcess::spawn(GetParam().executable, {}, environment_,
                                               platform::ProcessGroup::own);
    ASSERT_TRUE(child) << child.error().describe();
    started_.emplace(std::move(*child));
    ASSERT_TRUE(waitForWindow()) << GetParam().program() << " showed no window";
  }

  // Until a process of the application shows a window.
  bool waitForWindow() {
    return posted_.runUntil(
        [&] {
          const auto processes = programProcessesOn(GetParam().program(), session_->displayName());
          const auto windows = MacOSComputerWindowRecord::listWindows(*desktop_, std::nullopt, true);
          return windows && std::ranges::any_of(*windows, [&](const auto& window) {
                   return window.isOnScreen && processes.contains(window.processID);
                 });
        },
        30s, 100ms);
  }

  ComputerProgramNativeResult resolve() {
    return foundation::testing::runToEnd(
        io_, launchComputerProgramApplication(GetParam().desktopID, *applications_, static_cast<std::int32_t>(::getpid()), blocking_));
  }

  VadedJSONValue answer(bool wasRunning) const {
    return VadedJSONObject{{"bundleIdentifier", entry_.identifier},
                           {"displayName", *entry_.name},
                           {"path", entry_.path.string()},
                           {"wasRunning", wasRunning}};
  }

  foundation::testing::TemporaryDirectory directory_;
  platform::testing::PostedWork posted_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::vector<std::string> environment_;
  std::optional<DesktopEntryApplications> applications_;
  DesktopEntry entry_;
  std::optional<platform::ChildProcess> started_;
  boost::asio::io_context io_;
  foundation::BlockingExecutor blocking_{1};
};

TEST_P(DesktopEntryApplicationsOnTheDesktopTest, ARunningApplicationIsFoundAndNotStartedAgain) {
  startApplication();
  if (HasFatalFailure()) return;
  ProgramProcessWatch watch(GetParam().program(), session_->displayName());
  const auto resolved = resolve();
  EXPECT_EQ(resolved.value, answer(true)) << ComputerProgramNativeResult::renderText(resolved.value);
  // A second copy would hand its launch over to the first within this time and end.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(watch.seen(), std::set<pid_t>{started_->processID()});
}

TEST_P(DesktopEntryApplicationsOnTheDesktopTest, AnApplicationNotRunningIsLaunchedOnce) {
  ProgramProcessWatch watch(GetParam().program(), session_->displayName());
  const auto resolved = resolve();
  EXPECT_EQ(resolved.value, answer(false)) << ComputerProgramNativeResult::renderText(resolved.value);
  EXPECT_TRUE(waitForWindow()) << GetParam().program() << " showed no window on the test's display";
  EXPECT_EQ(watch.seen().size(), 1u);
  // Resolved again, the launched copy is the one found.
  EXPECT_EQ(resolve().value, answer(true));
  EXPECT_EQ(watch.seen().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(RealApplications, DesktopEntryApplicationsOnTheDesktopTest,
                         ::testing::Values(RealApplication{"/usr/bin/gnome-text-editor", "org.gnome.TextEditor"},
                                           RealApplication{"/usr/bin/mousepad", "org.xfce.mousepad"}),
                         [](const auto& testInfo) {
                           std::string name = testInfo.param.program();
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace wayfern
