// Resolving Debian applications by the identity the listings give them: a program that takes an editor's
// id from `computer.listWindows` and calls `computer.getApp` with it gets the editor's own window, and the
// workspace under it finds an editor already running ("wasRunning" true) and starts no second copy; one
// that is not running is launched from its installed entry, once. Processes are counted on the test's
// display from another thread, so that a second copy that hands over to the first and ends is seen too.
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "app/computer_use/program_native/computer_program_application_launch.hpp"
#include "app/computer_use/program_native/desktop_entry_applications.hpp"
#include "app/computer_use/real_applications/testing/real_application_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

struct IdentifiedApplication {
  std::string executable;
  std::string desktopID;
  std::string program() const { return std::filesystem::path(executable).filename().string(); }
  friend void PrintTo(const IdentifiedApplication& application, std::ostream* out) { *out << application.executable; }
};

// The processes of `program` whose environment names `display`.
std::set<pid_t> programProcessesOn(const std::string& program, const std::string& display) {
  std::set<pid_t> found;
  const std::string wanted = "DISPLAY=" + display;
  std::error_code error;
  for (std::filesystem::directory_iterator entries("/proc", error), end; !error && entries != end; entries.increment(error)) {
    const auto name = entries->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entries->path() / "exe", unreadable).filename() != program) continue;
    std::ifstream environment(entries->path() / "environ", std::ios::binary);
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

class ApplicationIdentityOnTheDesktopTest : public RealApplicationOnTheDesktopTest,
                                            public ::testing::WithParamInterface<IdentifiedApplication> {
 protected:
  void SetUp() override {
    RealApplicationOnTheDesktopTest::SetUp();
    if (HasFatalFailure()) return;
    // What the workspace launches keeps its settings and state in the test's own directories.
    auto environment = session_->clientEnvironment();
    for (const auto* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      const auto directory = temporary_.path() / variable;
      std::filesystem::create_directories(directory);
      environment.push_back(std::string(variable) + "=" + directory.string());
    }
    applications_.emplace(*desktop_, DesktopEntryApplications::applicationDirectories(), std::move(environment));
    const auto entry = platform::DesktopEntryDirectories().withIdentifier(GetParam().desktopID);
    ASSERT_TRUE(entry) << GetParam().desktopID << " is not installed: ./dev deps installs it";
    entry_ = *entry;
  }
  void TearDown() override {
    // What the workspace launched is the test's to end; the fixture ends the copy it started itself.
    if (session_) {
      for (const auto processID : programProcessesOn(GetParam().program(), session_->displayName())) {
        const auto descriptor = static_cast<int>(::syscall(SYS_pidfd_open, processID, 0));
        if (descriptor < 0) continue;
        ::syscall(SYS_pidfd_send_signal, descriptor, SIGKILL, nullptr, 0);
        ::close(descriptor);
      }
    }
    RealApplicationOnTheDesktopTest::TearDown();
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

  // The workspace's answer to the application's desktop id.
  ComputerProgramNativeResult resolve() {
    return drive(launchComputerProgramApplication(GetParam().desktopID, *applications_, static_cast<std::int32_t>(::getpid()),
                                                  blocking_),
                 "the application's resolution");
  }

  foundation::Json answer(bool wasRunning) const {
    return foundation::JsonObject{{"bundleIdentifier", entry_.identifier},
                           {"displayName", *entry_.name},
                           {"path", entry_.path.string()},
                           {"wasRunning", wasRunning}};
  }

  std::optional<DesktopEntryApplications> applications_;
  platform::DesktopEntry entry_;
};

TEST_P(ApplicationIdentityOnTheDesktopTest, AProgramGetsTheRunningApplicationByItsListedIdentity) {
  const auto window = launch(GetParam().executable);
  ASSERT_FALSE(HasFatalFailure());
  // The watch may still be starting while the program lists: it sees the running copy either way.
  const auto watch = std::make_unique<ProgramProcessWatch>(GetParam().program(), session_->displayName());
  const auto texts = program("const listed = await computer.listWindows({ emit: false });\n"
                             "const mine = listed.windows.find((listedWindow) => listedWindow.windowId === " +
                             std::to_string(window.windowID) +
                             ");\n"
                             "const app = await computer.getApp(mine.bundleIdentifier, { observe: false });\n"
                             "emit('resolved ' + JSON.stringify({ bundleIdentifier: mine.bundleIdentifier, windowId: app.windowId }));\n");
  EXPECT_EQ(emittedText(texts, "resolved"),
            R"({"bundleIdentifier":")" + GetParam().desktopID + R"(","windowId":)" + std::to_string(window.windowID) + "}")
      << joined(texts);
  // A second copy would hand its launch over to the first within this time and end.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(watch->seen(), std::set<pid_t>{window.processID});
}

TEST_P(ApplicationIdentityOnTheDesktopTest, ARunningApplicationIsFoundAndNotStartedAgain) {
  const auto window = launch(GetParam().executable);
  ASSERT_FALSE(HasFatalFailure());
  const auto watch = std::make_unique<ProgramProcessWatch>(GetParam().program(), session_->displayName());
  const auto resolved = resolve();
  EXPECT_EQ(resolved.value, answer(true)) << ComputerProgramNativeResult::renderText(resolved.value);
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(watch->seen(), std::set<pid_t>{window.processID});
}

TEST_P(ApplicationIdentityOnTheDesktopTest, AnApplicationNotRunningIsLaunchedOnce) {
  const auto watch = std::make_unique<ProgramProcessWatch>(GetParam().program(), session_->displayName());
  const auto resolved = resolve();
  EXPECT_EQ(resolved.value, answer(false)) << ComputerProgramNativeResult::renderText(resolved.value);
  EXPECT_TRUE(waitForWindow()) << GetParam().program() << " showed no window on the test's display";
  EXPECT_EQ(watch->seen().size(), 1u);
  // Resolved again, the launched copy is the one found.
  EXPECT_EQ(resolve().value, answer(true));
  EXPECT_EQ(watch->seen().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Editors, ApplicationIdentityOnTheDesktopTest,
                         ::testing::Values(IdentifiedApplication{"/usr/bin/gnome-text-editor", "org.gnome.TextEditor"},
                                           IdentifiedApplication{"/usr/bin/mousepad", "org.xfce.mousepad"}),
                         [](const auto& parameter) {
                           std::string name = parameter.param.program();
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace wayfern
