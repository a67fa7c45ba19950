// The packaged program under a virtual display and a private session bus: it maps its home window,
// starts the stand-in agent runtime, hands a second instance's URL to the first, and on SIGTERM shuts
// down in order, leaving no runtime process and the runtime home free. Prints the launch and
// shut-down times and the idle memory.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/agent_runtime/process/home/macos_vaded_app_server_ownership.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"

extern char** environ;

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using foundation::testing::kWaitLimit;
using foundation::testing::readTestFile;
using foundation::testing::TemporaryDirectory;

std::string commandOutput(const std::string& command);
// The id of a viewable window titled exactly `title`; empty when none shows. GDK gives the title of the
// application's name to windows that are never shown too (its client leader).
std::string viewableWindowTitled(const std::string& title);
unsigned long printedWindowID(const std::string& text);
bool groupHasProcessNamed(pid_t group, std::string_view name);
std::vector<pid_t> runningProcesses();

class CorvaneTalvoLaunchTest : public ::testing::Test {
 protected:
  // The tests share one session bus: the last test's instance lets go of the application's name only once
  // the bus daemon has seen it end, and a launch before that finds it and only hands its activation over.
  void SetUp() override {
    for (const auto giveUp = Clock::now() + kWaitLimit; Clock::now() < giveUp; std::this_thread::sleep_for(20ms)) {
      if (commandOutput("gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                        "--method org.freedesktop.DBus.NameHasOwner ai.corvane.talvo 2>/dev/null")
              .find("false") != std::string::npos) {
        return;
      }
    }
    FAIL() << "an instance of an earlier test still holds the application's name on the session bus";
  }

  ~CorvaneTalvoLaunchTest() override {
    for (pid_t process : started_) {
      if (::waitpid(process, nullptr, WNOHANG) == 0) {
        ::kill(process, SIGKILL);
        ::waitpid(process, nullptr, 0);
      }
    }
  }

  // Starts the packaged program with `arguments`; its standard error goes to `log`. With `ownGroup` it
  // leads a process group of its own, as a shell's foreground job does.
  pid_t launch(const std::filesystem::path& log, std::vector<std::string> arguments = {}, bool ownGroup = false,
               const std::string& locale = "C.UTF-8") {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
      const std::string_view variable(*entry);
      if (!variable.starts_with("LANG=") && !variable.starts_with("LC_ALL=") && !variable.starts_with("LANGUAGE=") &&
          !variable.starts_with("LC_MESSAGES=")) {
        environment.emplace_back(variable);
      }
    }
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      environment.push_back(std::string(name) + "=" + (directory_.path() / name).string());
    }
    environment.push_back("GDK_BACKEND=x11");
    environment.push_back("LANG=" + locale);
    environment.push_back("CORVANE_TALVO_SERVICE_BASE_URL=http://127.0.0.1:9");
    arguments.insert(arguments.begin(), foundation::testing::buildPath("CT_PACKAGED_PROGRAM"));
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t process = 0;
    const int spawned = posix_spawn(&process, foundation::testing::buildPath("CT_PACKAGED_PROGRAM").c_str(), &actions,
                                    &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start the program");
    started_.push_back(process);
    return process;
  }

  // Waits for a log line matching `pattern`; the text of its first group (or the whole match).
  static std::optional<std::string> awaitLine(const std::filesystem::path& log, const std::string& pattern,
                                              Clock::duration limit = kWaitLimit) {
    const std::regex expression(pattern);
    for (const auto giveUp = Clock::now() + limit; Clock::now() < giveUp; std::this_thread::sleep_for(10ms)) {
      const std::string text = std::filesystem::exists(log) ? readTestFile(log) : "";
      std::smatch match;
      if (std::regex_search(text, match, expression)) return match[match.size() > 1 ? 1 : 0].str();
    }
    return std::nullopt;
  }

  // Activates one of the running application's actions, as another program on the session bus does; the
  // command's status.
  static int activateAction(const std::string& name) {
    return std::system(("gdbus call --session --dest ai.corvane.talvo --object-path /ai/corvane/talvo "
                        "--method org.gtk.Actions.Activate " + name + " '[]' '{}' >/dev/null").c_str());
  }

  // Starts openbox on the test's display and waits until it manages the screen: its check window, which
  // the root names, exists (a manager an earlier test killed leaves the root naming a window that is gone)
  // and it publishes the work area. `--replace` takes over from a manager the server has not yet seen end.
  pid_t launchWindowManager() {
    char* arguments[] = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"),
                         const_cast<char*>("--replace"), nullptr};
    pid_t process = 0;
    if (posix_spawnp(&process, "openbox", nullptr, nullptr, arguments, environ) != 0) {
      throw std::runtime_error("cannot start openbox");
    }
    started_.push_back(process);
    for (const auto giveUp = Clock::now() + kWaitLimit; Clock::now() < giveUp; std::this_thread::sleep_for(20ms)) {
      int status = 0;
      if (::waitpid(process, &status, WNOHANG) == process) {
        throw std::runtime_error("openbox ended as it started, with status " + std::to_string(status));
      }
      const std::string check = commandOutput("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null");
      const auto number = check.find('#');
      if (number == std::string::npos) continue;
      const std::string window = std::to_string(printedWindowID(check.substr(number + 1)));
      if (commandOutput("xprop -id " + window + " _NET_WM_NAME 2>/dev/null").find("\"Openbox\"") != std::string::npos &&
          commandOutput("xprop -root _NET_WORKAREA 2>/dev/null").find('=') != std::string::npos) {
        return process;
      }
    }
    throw std::runtime_error("openbox did not come to manage the screen");
  }

  // Ends openbox as a session ends it; one that does not go is left to the fixture's kill.
  static void stopWindowManager(pid_t process) {
    ::kill(process, SIGTERM);
    (void)awaitExit(process, kWaitLimit);
  }

  static std::optional<int> awaitExit(pid_t process, Clock::duration limit) {
    for (const auto giveUp = Clock::now() + limit; Clock::now() < giveUp; std::this_thread::sleep_for(5ms)) {
      int status = 0;
      if (::waitpid(process, &status, WNOHANG) == process) return status;
    }
    return std::nullopt;
  }

  // Waits for the application to end after `signalName`; one still running fails the test, first with a line
  // that says what it was doing: its threads and children with their states and kernel waits, and the last
  // line of its log.
  static std::optional<int> awaitApplicationExit(pid_t application, const std::filesystem::path& log,
                                                 std::string_view signalName,
                                                 Clock::duration limit = kWaitLimit) {
    const auto status = awaitExit(application, limit);
    if (!status) {
      const std::string text = std::filesystem::exists(log) ? readTestFile(log) : "";
      const auto lastLine = text.substr(text.find_last_of('\n', text.size() > 1 ? text.size() - 2 : 0) + 1);
      ADD_FAILURE() << "still running " << std::chrono::duration_cast<std::chrono::seconds>(limit).count() << " s after "
                    << signalName << "; last log line: " << lastLine << describeRunningProcess(application) << "\n" << text;
    }
    return status;
  }

  // "name state wait" of each child of a process and of each of its threads, read from /proc.
  static std::string describeRunningProcess(pid_t process) {
    const auto field = [](const std::filesystem::path& file) {
      std::ifstream stream(file);
      std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
      while (!text.empty() && text.back() == '\n') text.pop_back();
      return text;
    };
    // The state is the field after the parenthesised name, which may hold spaces.
    const auto state = [&](const std::filesystem::path& directory) {
      const std::string stat = field(directory / "stat");
      const auto end = stat.rfind(')');
      return end == std::string::npos || end + 2 >= stat.size() ? std::string("?") : stat.substr(end + 2, 1);
    };
    const auto describe = [&](const std::filesystem::path& directory) {
      return field(directory / "comm") + " " + state(directory) + " " + field(directory / "wchan");
    };
    std::string threads;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", error)) {
      threads += (threads.empty() ? "" : ", ") + describe(task.path());
    }
    std::string children;
    for (const pid_t other : runningProcesses()) {
      const std::filesystem::path directory = "/proc/" + std::to_string(other);
      const std::string stat = field(directory / "stat");
      const auto end = stat.rfind(')');
      if (end == std::string::npos) continue;
      std::istringstream rest(stat.substr(end + 2));
      std::string processState;
      pid_t parent = 0;
      if (rest >> processState >> parent && parent == process) {
        children += (children.empty() ? "" : ", ") + std::to_string(other) + " " + describe(directory);
      }
    }
    return "children [" + children + "] threads [" + threads + "]";
  }

  static long residentKibibytes(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return -1;
  }

  // Whether the display shows a viewable top-level window with this exact title.
  static bool windowViewable(const std::string& title) { return !viewableWindowTitled(title).empty(); }

  TemporaryDirectory directory_;
  std::vector<pid_t> started_;
};

TEST_F(CorvaneTalvoLaunchTest, ShowsHomeStartsTheRuntimeAndShutsDownInOrderOnSigterm) {
  const auto log = directory_.path() / "first.log";
  const pid_t application = launch(log);

  // The program stamps its events with the milliseconds since it started.
  const auto mapped = awaitLine(log, R"((\d+) ms: home window mapped)");
  ASSERT_TRUE(mapped) << readTestFile(log);
  const auto readyAt = awaitLine(log, R"((\d+) ms: agent runtime ready)");
  const auto ready = awaitLine(log, R"(agent runtime ready\(process: (\d+)\))");
  ASSERT_TRUE(ready && readyAt) << readTestFile(log);
  const pid_t runtime = std::stoi(*ready);
  EXPECT_TRUE(windowViewable("Corvane Talvo")) << "the home window is not viewable on the display";
  EXPECT_EQ(::kill(runtime, 0), 0) << "the runtime process does not run";
  // The renderer chosen for the application's own windows is not handed down to the programs it starts.
  const std::string runtimeEnvironment = readTestFile("/proc/" + std::to_string(runtime) + "/environ");
  EXPECT_EQ(runtimeEnvironment.find("GDK_DEBUG="), std::string::npos);

  // A second instance hands its URL to the first and ends; the first keeps running.
  const pid_t second = launch(directory_.path() / "second.log", {"corvane-talvo://auth/native-callback?state=x"});
  const auto secondStatus = awaitExit(second, kWaitLimit);
  ASSERT_TRUE(secondStatus);
  EXPECT_TRUE(WIFEXITED(*secondStatus) && WEXITSTATUS(*secondStatus) == 0) << readTestFile(directory_.path() / "second.log");
  EXPECT_FALSE(awaitLine(directory_.path() / "second.log", "home window mapped", 100ms)) << "the second instance opened windows";
  EXPECT_EQ(::waitpid(application, nullptr, WNOHANG), 0) << "the first instance ended";

  std::this_thread::sleep_for(1s);
  const long idleKibibytes = residentKibibytes(application);

  // Two requests: one shut-down, one exit.
  const auto terminationRequested = Clock::now();
  ASSERT_EQ(::kill(application, SIGTERM), 0);
  ASSERT_EQ(::kill(application, SIGTERM), 0);
  const auto status = awaitApplicationExit(application, log, "SIGTERM");
  ASSERT_TRUE(status);
  const auto exited = Clock::now();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readTestFile(log);

  const auto text = readTestFile(log);
  const auto requested = text.find("termination requested");
  const auto stopped = text.find("agent runtime stopped");
  const auto terminated = text.find("terminated\n");
  EXPECT_NE(requested, std::string::npos);
  EXPECT_EQ(text.find("termination requested", requested + 1), std::string::npos) << "a second shut-down ran";
  EXPECT_TRUE(requested < stopped && stopped < terminated) << text;
  EXPECT_NE(::kill(runtime, 0), 0) << "the runtime process outlived the application";
  const auto home = directory_.path() / "XDG_DATA_HOME" / "Corvane Talvo" / "AgentRuntime" / "VadedHome";
  MacOSVadedAppServerOwnership ownership(home);
  EXPECT_TRUE(ownership.acquireLock()) << "the runtime home is still locked";
  ownership.release();

  const auto milliseconds = [](Clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  };
  std::cout << "launch to home window mapped: " << *mapped << " ms\n"
            << "launch to agent runtime ready: " << *readyAt << " ms\n"
            << "SIGTERM to exit: " << milliseconds(exited - terminationRequested) << " ms\n"
            << "idle resident memory: " << idleKibibytes / 1024 << " MiB\n";
}

std::vector<int> printedNumbers(const std::string& text);

TEST_F(CorvaneTalvoLaunchTest, TheConversationWindowOpensWithItsHistoryAndTheCommandsAreRecorded) {
  // The stand-in runtime lists two threads.
  foundation::testing::writeTestFile(directory_.path() / "XDG_DATA_HOME" / "Corvane Talvo" / "AgentRuntime" / "VadedHome" / "stand-in" / "scenario.json",
                R"({"rules": [{"on": "request", "method": "thread/list", "do": [{"op": "respond", "result": {"data": [
                    {"id": "t1", "cwd": "/home/user", "name": "First", "preview": "", "recencyAt": 20, "status": {"type": "idle"}},
                    {"id": "t2", "cwd": "/home/user", "name": "Second", "preview": "", "recencyAt": 10, "status": {"type": "idle"}}],
                    "nextCursor": null}}]}]})");
  const auto log = directory_.path() / "new-task.log";
  const pid_t application = launch(log);
  ASSERT_TRUE(awaitLine(log, R"(agent runtime ready\(process: (\d+)\))")) << readTestFile(log);
  // The conversation scene, as the status menu's recent conversations open it.
  ASSERT_EQ(activateAction("open-conversation"), 0);
  const auto shown = awaitLine(log, R"(conversation window mapped)");
  ASSERT_TRUE(shown) << readTestFile(log);
  EXPECT_TRUE(windowViewable("Conversation"));
  // A taskbar names the window by its class, matched to the desktop entry, and draws its icon.
  EXPECT_EQ(commandOutput("xprop -name Conversation WM_CLASS 2>/dev/null"),
            "WM_CLASS(STRING) = \"ai.corvane.talvo\", \"Corvane Talvo\"\n");
  const std::vector<int> icon = printedNumbers(commandOutput("xprop -name Conversation -len 16 -f _NET_WM_ICON 32c _NET_WM_ICON 2>/dev/null"));
  ASSERT_GE(icon.size(), 1u) << "the window carries no icon";
  EXPECT_GE(icon[0], 16) << "the icon's width";
  EXPECT_TRUE(awaitLine(log, R"(conversation history: 2 threads)")) << readTestFile(log);
  // The menu's New Task, as another program on the session bus activates it (without Accessibility trust
  // it waits behind the home window's gate), and Show Home.
  ASSERT_EQ(activateAction("new-task"), 0);
  ASSERT_EQ(activateAction("show-home"), 0);
  // Both commands reached the analytics store the launch configured, with the command surface.
  const auto events = directory_.path() / "XDG_DATA_HOME" / "Corvane Talvo" / "Analytics" / "events.jsonl";
  for (const char* name : {"task_new_clicked", "home_open_clicked"}) {
    EXPECT_TRUE(awaitLine(events, std::string(R"("name":")") + name + R"(","parameters":\{[^}]*"surface":"app_command")"))
        << name << " is not among the stored events";
  }
  ASSERT_EQ(::kill(application, SIGTERM), 0);
  // The runtime stops before the next test starts one of its own.
  const auto status = awaitApplicationExit(application, log, "SIGTERM");
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readTestFile(log);
}

// The window id in the first number a command prints (decimal, or hexadecimal after "0x"); 0 when none.
unsigned long printedWindowID(const std::string& text) {
  const std::regex number(R"((0x[0-9a-fA-F]+|\d+))");
  std::smatch match;
  if (!std::regex_search(text, match, number)) return 0;
  return std::stoul(match[1].str(), nullptr, 0);
}

// A second launch, as a person starting the application again does, brings the minimised home window back
// to the front: the running instance opens it through the home window's registration.
TEST_F(CorvaneTalvoLaunchTest, ASecondLaunchBringsTheMinimisedHomeWindowBackToTheFront) {
  const pid_t windowManager = launchWindowManager();
  const auto log = directory_.path() / "raise.log";
  const pid_t application = launch(log);
  ASSERT_TRUE(awaitLine(log, "home window mapped")) << readTestFile(log);
  unsigned long home = 0;
  for (const auto giveUp = Clock::now() + kWaitLimit; !home && Clock::now() < giveUp; std::this_thread::sleep_for(20ms)) {
    home = printedWindowID(commandOutput("xdotool search --onlyvisible --name '^Corvane Talvo$' 2>/dev/null"));
  }
  ASSERT_NE(home, 0u) << "the home window is not on the display";
  const std::string id = std::to_string(home);
  const auto hidden = [&] {
    return commandOutput("xprop -id " + id + " _NET_WM_STATE 2>/dev/null").find("_NET_WM_STATE_HIDDEN") != std::string::npos;
  };
  ASSERT_EQ(std::system(("xdotool windowminimize " + id).c_str()), 0);
  bool minimised = false;
  for (const auto giveUp = Clock::now() + kWaitLimit; !minimised && Clock::now() < giveUp; std::this_thread::sleep_for(20ms)) {
    minimised = hidden();
  }
  ASSERT_TRUE(minimised) << "the window manager did not minimise the home window";

  const auto secondLog = directory_.path() / "raise-second.log";
  const pid_t second = launch(secondLog);
  const auto secondStatus = awaitExit(second, kWaitLimit);
  ASSERT_TRUE(secondStatus);
  EXPECT_TRUE(WIFEXITED(*secondStatus) && WEXITSTATUS(*secondStatus) == 0) << readTestFile(secondLog);

  bool inFront = false;
  for (const auto giveUp = Clock::now() + kWaitLimit; !inFront && Clock::now() < giveUp; std::this_thread::sleep_for(20ms)) {
    const std::string active = commandOutput("xprop -root _NET_ACTIVE_WINDOW 2>/dev/null");
    const auto number = active.find('#');
    inFront = !hidden() && number != std::string::npos && printedWindowID(active.substr(number + 1)) == home;
  }
  EXPECT_TRUE(inFront) << "the home window did not come back to the front";

  // Closed as a person closes it (Control-W), the home window is made again by the next launch.
  ASSERT_EQ(std::system(("xdotool windowactivate --sync " + id + " key --clearmodifiers ctrl+w").c_str()), 0);
  bool closed = false;
  for (const auto giveUp = Clock::now() + kWaitLimit; !closed && Clock::now() < giveUp; std::this_thread::sleep_for(20ms)) {
    closed = !windowViewable("Corvane Talvo");
  }
  ASSERT_TRUE(closed) << "the home window did not close";
  const pid_t third = launch(directory_.path() / "raise-third.log");
  ASSERT_TRUE(awaitExit(third, kWaitLimit));
  bool reopened = false;
  for (const auto giveUp = Clock::now() + kWaitLimit; !reopened && Clock::now() < giveUp; std::this_thread::sleep_for(20ms)) {
    reopened = windowViewable("Corvane Talvo");
  }
  EXPECT_TRUE(reopened) << "the home window was not made again";
  EXPECT_EQ(::waitpid(application, nullptr, WNOHANG), 0) << "the first instance ended";
  ASSERT_EQ(::kill(application, SIGTERM), 0);
  const auto status = awaitApplicationExit(application, log, "SIGTERM");
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readTestFile(log);
  stopWindowManager(windowManager);
}

// Ctrl-C in a terminal signals the whole foreground group at once. The runtime leads a group of its
// own, so only the application gets the signal and stops the runtime in order.
TEST_F(CorvaneTalvoLaunchTest, AnInterruptToTheApplicationsGroupStopsTheRuntimeInOrder) {
  const auto log = directory_.path() / "group.log";
  const pid_t application = launch(log, {}, true);
  const auto ready = awaitLine(log, R"(agent runtime ready\(process: (\d+)\))");
  ASSERT_TRUE(ready) << readTestFile(log);
  const pid_t runtime = std::stoi(*ready);
  ASSERT_EQ(::getpgid(application), application);
  EXPECT_EQ(::getpgid(runtime), runtime) << "the runtime is in the application's process group";

  ASSERT_EQ(::kill(-application, SIGINT), 0);
  const auto status = awaitApplicationExit(application, log, "SIGINT");
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readTestFile(log);

  const auto text = readTestFile(log);
  const auto requested = text.find("termination requested");
  const auto stopping = text.find("agent runtime stopping");
  const auto stopped = text.find("agent runtime stopped");
  ASSERT_NE(requested, std::string::npos) << text;
  EXPECT_TRUE(requested < stopping && stopping < stopped && stopped != std::string::npos) << text;
  // A start refused while another test's runtime was found (tests run side by side) is retried; what
  // matters is that the runtime, once ready, ran until the application stopped it.
  EXPECT_EQ(text.find("agent runtime failed", text.find("agent runtime ready")), std::string::npos)
      << "the runtime ended before its stop:\n" << text;
  EXPECT_NE(::kill(runtime, 0), 0) << "the runtime process outlived the application";
}

// The web engine starts its helpers in the application's group, through a sandbox launcher whose end
// before it reports its child the engine takes as fatal. An interrupt just then still reaches the
// application alone, which closes in order.
TEST_F(CorvaneTalvoLaunchTest, AnInterruptWhileTheWebEngineStartsItsHelpersStillStopsInOrder) {
  const auto log = directory_.path() / "interrupt-at-helpers.log";
  const pid_t application = launch(log, {}, true);
  // The warm-up's web view starts the helpers a second after the launch.
  bool starting = false;
  for (const auto giveUp = Clock::now() + kWaitLimit; !starting && Clock::now() < giveUp; std::this_thread::sleep_for(1ms)) {
    starting = groupHasProcessNamed(application, "bwrap");
  }
  ASSERT_TRUE(starting) << "no sandbox launcher started in the application's group:\n" << readTestFile(log);
  ASSERT_EQ(::kill(-application, SIGINT), 0);
  const auto status = awaitApplicationExit(application, log, "SIGINT");
  ASSERT_TRUE(status);
  const auto text = readTestFile(log);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << text;
  EXPECT_NE(text.find("terminated\n"), std::string::npos) << text;
}

// The processes /proc lists now.
std::vector<pid_t> runningProcesses() {
  std::vector<pid_t> processes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") == std::string::npos) processes.push_back(std::stoi(id));
  }
  return processes;
}

// Whether a process of this group has this name.
bool groupHasProcessNamed(pid_t group, std::string_view name) {
  for (const pid_t process : runningProcesses()) {
    if (::getpgid(process) != group) continue;
    std::ifstream comm("/proc/" + std::to_string(process) + "/comm");
    std::string processName;
    if (std::getline(comm, processName) && processName == name) return true;
  }
  return false;
}

// The text a command prints; empty when it cannot run.
std::string viewableWindowTitled(const std::string& title) {
  std::string id = commandOutput("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -n 1");
  while (!id.empty() && id.back() == '\n') id.pop_back();
  return id;
}

std::string commandOutput(const std::string& command) {
  FILE* output = ::popen(command.c_str(), "r");
  if (!output) return {};
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, output)) text += buffer;
  ::pclose(output);
  return text;
}

// Numbers of a property as xprop prints them ("NAME(CARDINAL) = 0, 100, 1280, 774").
std::vector<int> printedNumbers(const std::string& text) {
  std::vector<int> numbers;
  const auto equals = text.find('=');
  if (equals == std::string::npos) return numbers;
  std::istringstream values(text.substr(equals + 1));
  for (std::string value; std::getline(values, value, ',');) numbers.push_back(std::stoi(value));
  return numbers;
}

// A window's frame on the screen, from its position, size and the frame extents its window manager gives.
struct ScreenFrame {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Without a window manager a window has no frame.
std::optional<ScreenFrame> windowFrame(const std::string& title, bool framed) {
  const std::string window = viewableWindowTitled(title);
  if (window.empty()) return std::nullopt;
  const std::string info = commandOutput("xwininfo -id " + window + " 2>/dev/null");
  const auto number = [&](const char* label) -> std::optional<int> {
    const auto at = info.find(label);
    if (at == std::string::npos) return std::nullopt;
    return std::stoi(info.substr(at + std::string_view(label).size()));
  };
  const auto x = number("Absolute upper-left X:"), y = number("Absolute upper-left Y:");
  const auto width = number("Width:"), height = number("Height:");
  const auto extents = framed ? printedNumbers(commandOutput("xprop -id " + window + " _NET_FRAME_EXTENTS 2>/dev/null"))
                              : std::vector<int>{0, 0, 0, 0};
  if (!x || !y || !width || !height || extents.size() != 4) return std::nullopt;
  return ScreenFrame{*x - extents[0], *y - extents[2], *x + *width + extents[1], *y + *height + extents[3]};
}

// A panel the window manager keeps free: a dock window holding the top and bottom edges of the screen.
class ScreenEdgePanels {
 public:
  ScreenEdgePanels(int top, int bottom) : display_(XOpenDisplay(nullptr)) {
    if (!display_) throw std::runtime_error("no display");
    const int width = DisplayWidth(display_, DefaultScreen(display_));
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(top), 0, 0, 0);
    const Atom dock = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
    const long strut[4] = {0, 0, top, bottom};
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
    XMapWindow(display_, window_);
    XFlush(display_);
  }
  ~ScreenEdgePanels() {
    XDeleteProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_WORKAREA", False));
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  ScreenEdgePanels(const ScreenEdgePanels&) = delete;
  ScreenEdgePanels& operator=(const ScreenEdgePanels&) = delete;

  // The work area as a window manager publishes it, for a desktop without one.
  void publishWorkArea(int top, int bottom) {
    const int width = DisplayWidth(display_, DefaultScreen(display_));
    const int height = DisplayHeight(display_, DefaultScreen(display_));
    const long area[4] = {0, top, width, height - top - bottom};
    XChangeProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_WORKAREA", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    XFlush(display_);
  }

 private:
  Display* display_;
  Window window_ = None;
};

// A desktop with panels at its top and bottom edges: the home window, taller than the room the panels
// leave, is shrunk into it, and the conversation window opens inside it as well. Under a window manager
// that honours the positions programs give, and with none at all (its windows would start at the top
// left corner, under the panel).
TEST_F(CorvaneTalvoLaunchTest, NewWindowsOpenInsideTheWorkAreaThePanelsLeave) {
  for (const bool withWindowManager : {false, true}) {
    SCOPED_TRACE(withWindowManager ? "under openbox" : "without a window manager");
    // The panels are up before the window manager, which takes them over as it starts.
    ScreenEdgePanels panels(100, 150);
    std::optional<pid_t> windowManager;
    if (withWindowManager) {
      windowManager = launchWindowManager();
    } else {
      panels.publishWorkArea(100, 150);
    }
    std::vector<int> workArea;
    for (const auto giveUp = Clock::now() + kWaitLimit; Clock::now() < giveUp; std::this_thread::sleep_for(20ms)) {
      workArea = printedNumbers(commandOutput("xprop -root _NET_WORKAREA 2>/dev/null"));
      if (workArea.size() >= 4 && workArea[1] == 100) break;
    }
    ASSERT_GE(workArea.size(), 4u);
    ASSERT_EQ(workArea[1], 100) << "no room was left for the panels";
    const ScreenFrame area{workArea[0], workArea[1], workArea[0] + workArea[2], workArea[1] + workArea[3]};

    const auto log = directory_.path() / "placement.log";
    const pid_t application = launch(log);
    ASSERT_TRUE(awaitLine(log, R"(agent runtime ready)")) << readTestFile(log);
    ASSERT_EQ(activateAction("open-conversation"), 0);
    ASSERT_TRUE(awaitLine(log, R"(conversation window mapped)")) << readTestFile(log);
    for (const char* title : {"Corvane Talvo", "Conversation"}) {
      SCOPED_TRACE(title);
      std::optional<ScreenFrame> frame;
      for (const auto giveUp = Clock::now() + kWaitLimit; !frame && Clock::now() < giveUp;
           std::this_thread::sleep_for(20ms)) {
        frame = windowFrame(title, withWindowManager);
      }
      ASSERT_TRUE(frame) << "no frame for the window";
      EXPECT_GE(frame->left, area.left);
      EXPECT_GE(frame->top, area.top);
      EXPECT_LE(frame->right, area.right);
      EXPECT_LE(frame->bottom, area.bottom);
    }
    ASSERT_EQ(::kill(application, SIGTERM), 0);
    const auto status = awaitApplicationExit(application, log, "SIGTERM");
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readTestFile(log);
    if (windowManager) {
      stopWindowManager(*windowManager);
    }
  }
}

// The titles (_NET_WM_NAME) of the display's top-level windows.
std::vector<std::string> topLevelWindowTitles() {
  std::vector<std::string> titles;
  std::istringstream tree(commandOutput("xwininfo -root -children 2>/dev/null"));
  const std::regex window(R"(^\s+(0x[0-9a-f]+) )");
  for (std::string line; std::getline(tree, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, window)) continue;
    const std::string name = commandOutput("LC_ALL=C.UTF-8 xprop -id " + match[1].str() + " _NET_WM_NAME 2>/dev/null");
    const auto open = name.find("= \""), close = name.rfind('"');
    if (open != std::string::npos && close > open + 3) titles.push_back(name.substr(open + 3, close - open - 3));
  }
  return titles;
}

// With a Hebrew locale the application speaks Hebrew: the conversation window's title too.
TEST_F(CorvaneTalvoLaunchTest, WithAHebrewLocaleTheConversationWindowIsTitledInHebrew) {
  const auto log = directory_.path() / "hebrew.log";
  const pid_t application = launch(log, {}, false, "he_IL.UTF-8");
  ASSERT_TRUE(awaitLine(log, R"(agent runtime ready)")) << readTestFile(log);
  ASSERT_EQ(activateAction("open-conversation"), 0);
  ASSERT_TRUE(awaitLine(log, R"(conversation window mapped)")) << readTestFile(log);
  std::vector<std::string> titles;
  for (const auto giveUp = Clock::now() + kWaitLimit; Clock::now() < giveUp; std::this_thread::sleep_for(20ms)) {
    titles = topLevelWindowTitles();
    if (std::ranges::find(titles, "שיחה") != titles.end()) break;
  }
  EXPECT_NE(std::ranges::find(titles, "שיחה"), titles.end()) << ::testing::PrintToString(titles);
  EXPECT_EQ(std::ranges::find(titles, "Conversation"), titles.end());
  ASSERT_EQ(::kill(application, SIGTERM), 0);
  const auto status = awaitApplicationExit(application, log, "SIGTERM");
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readTestFile(log);
}

// The README's list of services composed unavailable, in its order: the backticked names of each item.
std::vector<std::string> servicesTheReadmeListsUnavailable() {
  const auto readme = foundation::testing::buildPath("CT_README");
  const std::string text = readTestFile(readme);
  const auto begin = text.find("## Services composed unavailable");
  if (begin == std::string::npos) throw std::runtime_error("the README has no list of unavailable services");
  const auto end = text.find("\n## ", begin + 1);
  std::istringstream section(text.substr(begin, end - begin));
  std::vector<std::string> names;
  const std::regex name("`([A-Za-z]+)`");
  for (std::string line; std::getline(section, line);) {
    if (!line.starts_with("- ")) continue;
    const std::string item = line.substr(0, line.find(" ("));
    for (std::sregex_iterator match(item.begin(), item.end(), name), last; match != last; ++match) {
      names.push_back((*match)[1].str());
    }
  }
  return names;
}

TEST_F(CorvaneTalvoLaunchTest, TheServicesItComposesUnavailableAreTheOnesTheReadmeLists) {
  const auto log = directory_.path() / "services.log";
  const pid_t application = launch(log);
  ASSERT_TRUE(awaitLine(log, R"(agent runtime ready)")) << readTestFile(log);
  const std::string text = readTestFile(log);
  // The composition's own list follows "services composed" line by line. Parts that open the desktop later
  // log their own "unavailable:" lines when it fails them (a slow accessibility bus on a loaded machine):
  // conditions of the desktop, not services left unbuilt.
  std::vector<std::string> printed;
  std::istringstream lines(text.substr(std::min(text.find("ms: services composed\n"), text.size())));
  const std::regex unavailable(R"(ms: unavailable: ([A-Za-z]+) \()");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (line.find("services composed") != std::string::npos) continue;
    if (!std::regex_search(line, match, unavailable)) break;
    printed.push_back(match[1].str());
  }
  EXPECT_EQ(printed, servicesTheReadmeListsUnavailable()) << text;
  ASSERT_EQ(::kill(application, SIGTERM), 0);
  const auto status = awaitApplicationExit(application, log, "SIGTERM");
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readTestFile(log);
}

}  // namespace
}  // namespace wayfern
